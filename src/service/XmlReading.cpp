/*
 * Loads XML into pugixml documents and gives the reply and list-file readers their element queries
 * and text access. Both parse functions check the raw bytes first, then load them in place, then
 * count the root elements. Nodes of a loaded document may point into the buffer beside it, so that
 * buffer has to stay alive and unchanged while the document is in use.
 */
#include "XmlReading.h"

#include "XmlWellFormed.h"

#include <array>

namespace SDK::Detail {
namespace {

// Needed because pugixml itself loads a text with two sibling root elements; here the count of 2
// makes it fail.
bool hasSingleDocumentElement(const pugi::xml_document& document) {
    int elements = 0;
    for (pugi::xml_node node = document.first_child(); node; node = node.next_sibling())
        if (node.type() == pugi::node_element)
            ++elements;
    return elements == 1;
}

} // namespace

// The queries are compiled once, on the first call, and the returned reference stays valid until
// the program ends. A name outside the table ends the process, so a new one needs an entry and a
// larger array size.
const pugi::xpath_query& descendantsNamed(std::string_view name) {
    struct Query {
        std::string_view name;
        pugi::xpath_query query;
    };
    static const std::array<Query, 7> queries{{
        {"audio", pugi::xpath_query("descendant::audio")},
        {"post", pugi::xpath_query("descendant::post")},
        {"item", pugi::xpath_query("descendant::item")},
        {"user", pugi::xpath_query("descendant::user")},
        {"group", pugi::xpath_query("descendant::group")},
        {"album", pugi::xpath_query("descendant::album")},
        {"image", pugi::xpath_query("descendant::image")},
    }};
    for (const Query& q : queries)
        if (q.name == name)
            return q.query;
    qFatal("no descendant query for %.*s", int(name.size()), name.data());
}

bool parseText(const QString& text, ParsedXml& parsed) {
    parsed.buffer = text.toUtf8();
    // Has to run before the load, which rewrites the buffer while it decodes entities and ends
    // strings.
    if (!isWellFormedXml(parsed.buffer.constData(), size_t(parsed.buffer.size()), XmlBytes::Utf8))
        return false;
    const pugi::xml_parse_result result = parsed.document.load_buffer_inplace(
        parsed.buffer.data(), static_cast<size_t>(parsed.buffer.size()), pugi::parse_default,
        pugi::encoding_utf8);
    return result && hasSingleDocumentElement(parsed.document);
}

bool parseBytes(QByteArray bytes, ParsedXml& parsed, QString& error) {
    parsed.buffer = std::move(bytes);
    if (!isWellFormedXml(parsed.buffer.constData(), size_t(parsed.buffer.size()),
                         XmlBytes::Declared, &error))
        return false;
    // The non-const data() detaches a shared QByteArray, so the in-place parse cannot alter a copy
    // the caller kept.
    const pugi::xml_parse_result result = parsed.document.load_buffer_inplace(
        parsed.buffer.data(), static_cast<size_t>(parsed.buffer.size()),
        pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_auto);
    if (!result) {
        error = QStringLiteral("%1 (at byte %2).")
                    .arg(QString::fromUtf8(result.description()))
                    .arg(result.offset);
        return false;
    }
    if (!hasSingleDocumentElement(parsed.document)) {
        error = QStringLiteral("The document must hold exactly one root element.");
        return false;
    }
    return true;
}

std::string_view textView(pugi::xml_node element, std::string& scratch) {
    const pugi::xml_node first = element.first_child();
    if (!first)
        return {};
    const auto isText = [](pugi::xml_node n) {
        return n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata;
    };
    // A sole text child is returned as a view into the document, without copying; anything else is
    // joined in `scratch`. Text "a", a nested element holding "b", then text "c" gives "abc".
    if (!first.next_sibling() && isText(first))
        return first.value();
    scratch.clear();
    pugi::xml_node node = first;
    while (node) {
        if (isText(node))
            scratch += node.value();
        if (pugi::xml_node child = node.first_child()) {
            node = child;
            continue;
        }
        // Climbs from a finished subtree to the nearest ancestor with a next sibling. Stopping at
        // `element` keeps the walk from running on into that element's own siblings.
        while (node != element && !node.next_sibling())
            node = node.parent();
        if (node == element)
            break;
        node = node.next_sibling();
    }
    return scratch;
}

QString textContent(pugi::xml_node element) {
    std::string scratch;
    // The view may point into the local `scratch`, so it is copied into a QString before
    // returning.
    return toQString(textView(element, scratch));
}

} // namespace SDK::Detail
