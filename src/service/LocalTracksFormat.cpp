/*
 * Writes the saved tracks as XML and reads them back, both driven by the one `members` table.
 * Writing makes one item per record. Reading first groups the items by "aid", then builds one
 * record per group, filling each member from the first item that has it. Any failure gives up the
 * whole document, so no partial list comes back.
 */
#include "ListFileFormats.h"
#include "XmlReading.h"
#include "XmlWriter.h"

#include <QHash>
#include <array>
#include <vector>

namespace SDK::Detail {
namespace {

using Data::AudioTrackList;
using Data::AudioTracks;
using platform::OptionalText;

// The seven elements of an item, in the order they are written.
struct Member {
    const char* element;
    OptionalText AudioTracks::*field;
};
// Adding a row changes both directions: the writer emits the element, and the reader then refuses
// documents in which a group lacks it.
constexpr std::array<Member, 7> members{{
    {"aid", &AudioTracks::aid},
    {"local_uri", &AudioTracks::localUri},
    {"url", &AudioTracks::url},
    {"title", &AudioTracks::title},
    {"artist", &AudioTracks::artist},
    {"owner", &AudioTracks::owner_id},
    {"duration", &AudioTracks::duration},
}};

// An unprefixed element whose parent is in no namespace is in none itself unless it
// declares a default namespace.
bool inNoNamespace(pugi::xml_node element) {
    // An empty xmlns="" also means no namespace.
    const pugi::xml_attribute declaration = element.attribute("xmlns");
    return !declaration || *declaration.value() == '\0';
}

pugi::xml_node firstMember(pugi::xml_node item, const char* name) {
    pugi::xml_node child = item.child(name);
    // Rarely in a namespace of its own; then a later one of the name may count.
    while (child && !inNoNamespace(child))
        child = child.next_sibling(name);
    return child;
}

} // namespace

QByteArray writeLocalTracks(const AudioTrackList& tracks, QString& error) {
    XmlWriter writer;
    writer.startElement("AudioTracks");
    for (const auto& track : tracks) {
        if (!track) {
            error = QStringLiteral("The list holds an absent record.");
            return {};
        }
        writer.startElement("item");
        for (const Member& member : members) {
            const OptionalText& value = (*track).*member.field;
            // The reader requires each element, so an absent value is still written, as an empty
            // one. It comes back as an empty text, not as absent.
            if (value)
                writer.textElement(member.element, *value);
            else
                writer.emptyElement(member.element);
        }
        writer.endElement();
    }
    writer.endElement();
    return writer.finish(error);
}

std::optional<AudioTrackList> readLocalTracks(QByteArray bytes, QString& error) {
    ParsedXml xml;
    if (!parseBytes(std::move(bytes), xml, error))
        return std::nullopt;
    const pugi::xml_node root = xml.document.document_element();
    // The root's namespace must be ruled out first: the checks on items and members look only at
    // their own declaration, not at an inherited one.
    if (!hasName(root, "AudioTracks") || !inNoNamespace(root)) {
        error = QStringLiteral("The root element is not \"AudioTracks\".");
        return std::nullopt;
    }

    // Items grouped by the text of their first "aid" (as decoded, so that byte
    // sequences which decode alike fall together), groups in the order of first
    // occurrence.
    std::vector<std::vector<pugi::xml_node>> groups;
    QHash<QString, size_t> groupOfAid;
    qsizetype itemCount = 0;
    // This pass only sizes the containers; counting an item that is skipped later does no harm.
    for (pugi::xml_node item = root.child("item"); item; item = item.next_sibling("item"))
        ++itemCount;
    groupOfAid.reserve(itemCount);
    groups.reserve(static_cast<size_t>(itemCount));
    std::string scratch;
    for (pugi::xml_node item = root.first_child(); item; item = item.next_sibling()) {
        if (!hasName(item, "item") || !inNoNamespace(item))
            continue;
        const pugi::xml_node aid = firstMember(item, "aid");
        if (!aid) {
            error = QStringLiteral("An item has no \"aid\" element.");
            return std::nullopt;
        }
        const QString key = toQString(textView(aid, scratch));
        auto group = groupOfAid.constFind(key);
        if (group == groupOfAid.constEnd()) {
            // groups.size() is the index of the group added on the next line. Items with aids 5,
            // 7, 5 give group 0 with the first and third item and group 1 with the second.
            group = groupOfAid.insert(key, groups.size());
            groups.emplace_back();
        }
        groups[*group].push_back(item);
    }

    AudioTrackList tracks;
    tracks.reserve(static_cast<qsizetype>(groups.size()));
    for (const auto& items : groups) {
        auto track = AudioTracks::create();
        // If the first item of a group has no "url" but a later one does, the later one's is used.
        // An element that is present but empty counts as found and ends the search.
        for (const Member& member : members) {
            pugi::xml_node found;
            for (const pugi::xml_node item : items)
                if ((found = firstMember(item, member.element)))
                    break;
            if (!found) {
                error = QStringLiteral("An item has no \"%1\" element.")
                            .arg(QLatin1String(member.element));
                return std::nullopt;
            }
            (*track).*member.field = toQString(textView(found, scratch));
        }
        // The document has no element for this flag, so it is set here.
        track->setLocalStatus(true);
        tracks.append(std::move(track));
    }
    return tracks;
}

} // namespace SDK::Detail
