#pragma once

#include <QByteArray>
#include <QString>
#include <cstring>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <type_traits>

// Reading helpers over pugixml shared by the reply parsers and the list files.
namespace SDK::Detail {

// A parsed document together with the buffer it was parsed in place from.
struct ParsedXml {
    QByteArray buffer;
    pugi::xml_document document;
};

// Parses `text` (UTF-16, as the REST client hands it over). False when it is not one
// well-formed XML document (isWellFormedXml decides).
bool parseText(const QString& text, ParsedXml& parsed);
// Parses the bytes of a list file (encoding from the byte-order mark or declaration);
// false when they are not one well-formed XML document.
// Whitespace-only text stays when it is an element's whole content, so such a value
// reads back as it was written; indentation between elements is dropped. On failure
// `error` says why.
bool parseBytes(QByteArray bytes, ParsedXml& parsed, QString& error);

inline bool hasName(pugi::xml_node node, const char* name) {
    return node.type() == pugi::node_element && std::strcmp(node.name(), name) == 0;
}

// The compiled query for the descendant elements named `name`; one of the names the
// parsers look for ("audio", "post", "item", "user", "group", "album", "image").
const pugi::xpath_query& descendantsNamed(std::string_view name);

// Calls f(element) for every descendant element of `scope` named `name` (`scope`
// itself excluded), in document order; a callback that returns bool stops the walk by
// returning false. The walk runs inside the parser library and does not recurse, so
// large and deeply nested documents are cheap and harmless.
template <typename F> void forEachDescendant(pugi::xml_node scope, std::string_view name, F&& f) {
    const pugi::xpath_node_set found = scope.select_nodes(descendantsNamed(name));
    for (const pugi::xpath_node& match : found) {
        if constexpr (std::is_same_v<std::invoke_result_t<F&, pugi::xml_node>, bool>) {
            if (!f(match.node()))
                return;
        } else {
            f(match.node());
        }
    }
}

// The first direct child element named `name`, or a null node (the parser keeps no
// other named nodes).
inline pugi::xml_node firstChild(pugi::xml_node parent, const char* name) {
    return parent.child(name);
}

// The text content of an element: every text and CDATA node below it, in document
// order. The view stays valid while the document and `scratch` live.
std::string_view textView(pugi::xml_node element, std::string& scratch);
QString textContent(pugi::xml_node element);

inline QString toQString(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

} // namespace SDK::Detail
