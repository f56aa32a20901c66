/*
 * Turns a list of track records into an XML document and back. Both directions work from one table
 * that pairs element names with record members, so the two cannot disagree about a name. The
 * reader goes from the root to the records to their members, resolving namespace prefixes itself
 * on the way. A value that cannot be converted fails the whole list, not just its record. The
 * reason for a failure travels in `error`, while the return value tells the caller that there was
 * one.
 */
#include "ListFileFormats.h"
#include "XmlReading.h"
#include "XmlSchemaValues.h"
#include "XmlWriter.h"

#include <array>
#include <bitset>

namespace SDK::Detail {
namespace {

using Data::AudioTrackList;
using Data::AudioTracks;
using platform::OptionalText;

// Namespaces are compared by these full names, never by prefix, so a file that binds another
// prefix to the instance namespace reads the same.
constexpr std::string_view xsiNamespace = "http://www.w3.org/2001/XMLSchema-instance";
constexpr std::string_view xsdNamespace = "http://www.w3.org/2001/XMLSchema";
constexpr std::string_view xmlNamespace = "http://www.w3.org/XML/1998/namespace";

// The record's elements in the order they are written; a text member is written only
// when present.
enum class Kind { Length, Text, Added, LocalStatus, DownloadStatus, Percent, BytesDownload };
// `text` is set only for Kind::Text entries and stays null for the rest, so it may be dereferenced
// only under that kind.
struct Member {
    std::string_view element;
    Kind kind;
    OptionalText AudioTracks::*text = nullptr;
};
// The order here is the order in the written file; the reader accepts the elements in any order.
// Record members without an entry, such as Focused, PlaybackStatus, `download` and `file`, are not
// stored and come back with their defaults. A new Kind needs a case in both writeRecord and
// readRecord, and the array size must grow with the entries.
constexpr std::array<Member, 17> members{{
    {"length", Kind::Length},
    {"post", Kind::Text, &AudioTracks::post},
    {"aid", Kind::Text, &AudioTracks::aid},
    {"owner_id", Kind::Text, &AudioTracks::owner_id},
    {"local_id", Kind::Text, &AudioTracks::local_id},
    {"Added", Kind::Added},
    {"artist", Kind::Text, &AudioTracks::artist},
    {"title", Kind::Text, &AudioTracks::title},
    {"duration", Kind::Text, &AudioTracks::duration},
    {"url", Kind::Text, &AudioTracks::url},
    {"genre", Kind::Text, &AudioTracks::genre},
    {"albom_img", Kind::Text, &AudioTracks::albom_img},
    {"localUri", Kind::Text, &AudioTracks::localUri},
    {"LocalStatus", Kind::LocalStatus},
    {"DownloadStatus", Kind::DownloadStatus},
    {"Percent", Kind::Percent},
    {"BytesDownload", Kind::BytesDownload},
}};

std::string_view boolText(bool value) {
    return value ? "true" : "false";
}

// An empty text member is written in the short form, as stored files have always held it.
void writeText(XmlWriter& writer, std::string_view element, const OptionalText& value) {
    // Absent and empty stay distinct in the file: an absent text leaves no element, while an empty
    // one leaves an element that reads back as a present, empty text.
    if (!value)
        return;
    if (value->isEmpty())
        writer.emptyElement(element);
    else
        writer.textElement(element, *value);
}

bool writeRecord(XmlWriter& writer, const AudioTracks& track, QString& error) {
    writer.startElement("AudioTracks");
    for (const Member& member : members) {
        switch (member.kind) {
        case Kind::Length:
            writer.asciiElement(member.element, std::to_string(track.length));
            break;
        case Kind::Text:
            writeText(writer, member.element, track.*member.text);
            break;
        case Kind::Added:
            writer.asciiElement(member.element, boolText(track.Added()));
            break;
        case Kind::LocalStatus:
            writer.asciiElement(member.element, boolText(track.LocalStatus()));
            break;
        case Kind::DownloadStatus: {
            // The status is stored by name, not by number. A value without a name stops the
            // writing, and writeDownloadList then discards what it has built so far.
            const auto name = transferStatusName(track.DownloadStatus());
            if (!name) {
                error = QStringLiteral("Instance validation error: '%1' is not a valid value "
                                       "for BackgroundTransferStatus.")
                            .arg(static_cast<int>(track.DownloadStatus()));
                return false;
            }
            writer.asciiElement(member.element, *name);
            break;
        }
        case Kind::Percent:
            writer.asciiElement(member.element, formatSchemaDouble(track.Percent()));
            break;
        case Kind::BytesDownload:
            writeText(writer, member.element, track.BytesDownload());
            break;
        }
    }
    writer.endElement();
    return true;
}

// A qualified name split at its colon; `valid` is false for a name that namespaces
// do not allow (an empty part, a second colon).
struct QualifiedName {
    std::string_view prefix;
    std::string_view local;
    bool valid = true;
};

// Splits at the first colon: "xsi:nil" gives prefix "xsi" and local "nil", and "title" gives an
// empty prefix. The names ":x", "x:" and "a:b:c" are not valid. The parts are views into the
// caller's text and must not outlive it.
QualifiedName splitName(std::string_view name) {
    const size_t colon = name.find(':');
    if (colon == std::string_view::npos)
        return {{}, name, !name.empty()};
    const std::string_view prefix = name.substr(0, colon);
    const std::string_view local = name.substr(colon + 1);
    return {prefix, local,
            !prefix.empty() && !local.empty() && local.find(':') == std::string_view::npos};
}

// The namespace bound to `prefix` (the default namespace for an empty one) where
// `element` stands; absent for a prefix bound nowhere.
std::optional<std::string_view> namespaceOf(pugi::xml_node element, std::string_view prefix) {
    // The "xml" prefix is bound by the XML namespaces standard itself and needs no declaration, so
    // the search below could miss it.
    if (prefix == "xml")
        return xmlNamespace;
    std::string declaration = prefix.empty() ? "xmlns" : "xmlns:" + std::string(prefix);
    // The search runs from the element outwards, so the nearest declaration wins over one further
    // out. It ends at the document node, which is not an element.
    for (pugi::xml_node node = element; node && node.type() == pugi::node_element;
         node = node.parent()) {
        if (const pugi::xml_attribute attribute = node.attribute(declaration.c_str()))
            return std::string_view(attribute.value());
    }
    // With no default declaration in scope, an unprefixed name is in no namespace. That is a valid
    // answer, unlike a prefix that nobody declares.
    if (prefix.empty())
        return std::string_view();
    return std::nullopt;
}

// The element's local name when it is in no namespace; absent for an element in a
// namespace, and `failed` set for a name whose prefix is bound nowhere.
std::optional<std::string_view> localNameInNoNamespace(pugi::xml_node element, bool& failed) {
    // There are three outcomes. A plain "title" with no default namespace gives "title"; the same
    // name under a non-empty default namespace gives nothing, with `failed` untouched; an unbound
    // "p:title" gives nothing and sets `failed`. The flag is never cleared here, so callers start
    // it as false.
    const QualifiedName name = splitName(element.name());
    const std::optional<std::string_view> space =
        name.valid ? namespaceOf(element, name.prefix) : std::nullopt;
    if (!space) {
        failed = true;
        return std::nullopt;
    }
    if (!space->empty())
        return std::nullopt;
    return name.local;
}

// The xsi attributes of an element that the reader heeds.
struct InstanceAttributes {
    bool nil = false;
    std::optional<std::string_view> type; // the xsi:type value, as written
};

bool readInstanceAttributes(pugi::xml_node element, InstanceAttributes& found, QString& error) {
    for (pugi::xml_attribute attribute = element.first_attribute(); attribute;
         attribute = attribute.next_attribute()) {
        const QualifiedName name = splitName(attribute.name());
        if (!name.valid) {
            error = QStringLiteral("The attribute name \"%1\" is not valid.")
                        .arg(QString::fromUtf8(attribute.name()));
            return false;
        }
        // "xmlns:xsi" splits into prefix "xmlns" and local "xsi". It has to be passed over before
        // the lookup below, because "xmlns" is itself declared nowhere and would be reported as an
        // error.
        if (name.prefix.empty() || name.prefix == "xmlns")
            continue; // plain attributes are skipped, declarations allowed
        const std::optional<std::string_view> space = namespaceOf(element, name.prefix);
        if (!space) {
            error =
                QStringLiteral("The prefix \"%1\" is not declared.").arg(toQString(name.prefix));
            return false;
        }
        // An attribute from another namespace is ignored, but only after its prefix has been
        // resolved; an undeclared prefix is an error whatever the attribute is called.
        if (*space != xsiNamespace)
            continue;
        if (name.local == "nil") {
            const std::optional<bool> nil = parseSchemaBool(attribute.value());
            if (!nil) {
                error = QStringLiteral("The xsi:nil value \"%1\" is not a boolean.")
                            .arg(QString::fromUtf8(attribute.value()));
                return false;
            }
            found.nil = *nil;
        } else if (name.local == "type") {
            // The view points into the parsed document and is valid only while that document
            // lives.
            found.type = attribute.value();
        }
    }
    return true;
}

// True when an xsi:type value names the record type itself.
bool namesRecordType(pugi::xml_node element, std::string_view value) {
    const QualifiedName name = splitName(trimXmlSpace(value));
    if (!name.valid || name.local != "AudioTracks")
        return false;
    // The value is a qualified name, so its prefix is resolved where the element stands. An
    // unprefixed "AudioTracks" therefore matches only when no default namespace is in force there.
    const std::optional<std::string_view> space = namespaceOf(element, name.prefix);
    return space && space->empty();
}

// The text of a member element: its text and CDATA children. False when it holds
// elements, which no member may.
bool memberText(pugi::xml_node element, std::string& text) {
    // Pieces are joined in document order, so "12", a comment and "34" give "1234". An element
    // without text gives an empty string, which suits the text members but is still passed to the
    // converters for the others.
    text.clear();
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element)
            return false;
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            text += child.value();
    }
    return true;
}

QString badValue(std::string_view element, const std::string& text) {
    return QStringLiteral("The value \"%1\" of \"%2\" cannot be read.")
        .arg(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
             toQString(element));
}

// One record element; a null record for a nil entry.
bool readRecord(pugi::xml_node element, std::shared_ptr<AudioTracks>& record, QString& error) {
    InstanceAttributes attributes;
    if (!readInstanceAttributes(element, attributes, error))
        return false;
    // The type is checked before nil, so a nil entry that names a foreign type still fails the
    // read.
    if (attributes.type && !namesRecordType(element, *attributes.type)) {
        error =
            QStringLiteral("The type \"%1\" is not AudioTracks.").arg(toQString(*attributes.type));
        return false;
    }
    // A nil entry succeeds with a null record, and its children are not looked at.
    if (attributes.nil) {
        record.reset();
        return true;
    }

    // Members without an element in the file keep the defaults of this new record.
    auto track = AudioTracks::create();
    std::bitset<members.size()> seen;
    std::string text;
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        bool failed = false;
        const std::optional<std::string_view> local = localNameInNoNamespace(child, failed);
        if (failed) {
            error = QStringLiteral("The element \"%1\" has an undeclared prefix.")
                        .arg(QString::fromUtf8(child.name()));
            return false;
        }
        // An element in some namespace is not one of the record's members and is skipped, whereas
        // the undeclared prefix above ends the read.
        if (!local)
            continue;
        size_t index = 0;
        while (index < members.size() && members[index].element != *local)
            ++index;
        // The first occurrence wins: of two "title" elements the second is passed over without its
        // content being checked. The same goes for unknown names, which may therefore hold nested
        // elements.
        if (index == members.size() || seen[index])
            continue; // other names, and repeats of a name already read, are skipped
        seen[index] = true;

        const Member& member = members[index];
        if (!memberText(child, text)) {
            error = QStringLiteral("The element \"%1\" holds elements.").arg(toQString(*local));
            return false;
        }
        // A value that does not convert fails the whole read.
        const auto reject = [&] {
            error = badValue(member.element, text);
            return false;
        };
        // Only the text kinds take their content as it stands. The others go through a converter
        // whose absent result leads to reject(), which sets the message and returns false for the
        // whole record.
        switch (member.kind) {
        case Kind::Length: {
            const auto value = parseInteger64(text);
            if (!value)
                return reject();
            track->length = *value;
            break;
        }
        case Kind::Text:
            (*track).*member.text = toQString(text);
            break;
        case Kind::Added:
        case Kind::LocalStatus: {
            const auto value = parseSchemaBool(text);
            if (!value)
                return reject();
            if (member.kind == Kind::Added)
                track->setAdded(*value);
            else
                track->setLocalStatus(*value);
            break;
        }
        case Kind::DownloadStatus: {
            const auto value = transferStatusFromName(text);
            if (!value)
                return reject();
            track->setDownloadStatus(*value);
            break;
        }
        case Kind::Percent: {
            const auto value = parseSchemaDouble(text);
            if (!value)
                return reject();
            track->setPercent(*value);
            break;
        }
        case Kind::BytesDownload:
            track->setBytesDownload(toQString(text));
            break;
        }
    }
    // The record is handed over only once all its members have been read, so a failed read never
    // gives the caller a half-filled one.
    record = std::move(track);
    return true;
}

} // namespace

// On a record that cannot be written the result is empty and `error` holds the reason. The xsi
// prefix declared on the root is the one the nil entries below rely on.
QByteArray writeDownloadList(const AudioTrackList& tracks, QString& error) {
    XmlWriter writer;
    writer.startElement("ArrayOfAudioTracks");
    writer.attribute("xmlns:xsi", xsiNamespace);
    writer.attribute("xmlns:xsd", xsdNamespace);
    for (const auto& track : tracks) {
        // A null entry is written as a nil element instead of being left out, so the list keeps
        // its length and order when read back.
        if (!track) {
            writer.startElement("AudioTracks");
            writer.attribute("xsi:nil", "true");
            writer.endElement();
            continue;
        }
        if (!writeRecord(writer, *track, error))
            return {};
    }
    writer.endElement();
    return writer.finish(error);
}

std::optional<AudioTrackList> readDownloadList(QByteArray bytes, QString& error) {
    ParsedXml xml;
    if (!parseBytes(std::move(bytes), xml, error))
        return std::nullopt;
    const pugi::xml_node root = xml.document.document_element();
    bool failed = false;
    const std::optional<std::string_view> rootName = localNameInNoNamespace(root, failed);
    // An unbound prefix, another namespace and a different name all end here. Past this check
    // `failed` is still false, so the loop below can use it again.
    if (failed || rootName != std::optional<std::string_view>("ArrayOfAudioTracks")) {
        error = QStringLiteral("The document element is not \"ArrayOfAudioTracks\".");
        return std::nullopt;
    }
    InstanceAttributes rootAttributes;
    if (!readInstanceAttributes(root, rootAttributes, error))
        return std::nullopt;
    AudioTrackList tracks;
    // A nil root counts as a successful read of an empty list, which differs from the absent
    // result of a failure.
    if (rootAttributes.nil)
        return tracks;

    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        const std::optional<std::string_view> local = localNameInNoNamespace(child, failed);
        if (failed) {
            error = QStringLiteral("The element \"%1\" has an undeclared prefix.")
                        .arg(QString::fromUtf8(child.name()));
            return std::nullopt;
        }
        if (local != std::optional<std::string_view>("AudioTracks"))
            continue;
        std::shared_ptr<AudioTracks> record;
        if (!readRecord(child, record, error))
            return std::nullopt;
        // A nil entry is appended as a null pointer, so users of the list must test each record
        // before using it.
        tracks.append(std::move(record));
    }
    return tracks;
}

} // namespace SDK::Detail
