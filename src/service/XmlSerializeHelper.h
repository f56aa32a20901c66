#pragma once

#include "AudioTracks.h"

#include <QString>
#include <optional>
#include <stdexcept>

namespace Data {
class TrackCollection;
}

namespace SDK {

// A list file that could not be created, opened or written, handed to the caller of
// the operation (the suspension handler catches it).
class ListFileError : public std::runtime_error {
public:
    explicit ListFileError(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

// The two list files of the local folder: the saved tracks ("local.xml.xml") and the
// running downloads ("downloads.xml").
//
// Every operation blocks until its file work is done; a caller that must not wait runs
// it on a worker task (QtConcurrent::run). Both files are replaced atomically: the new
// document is written to a temporary file in the same folder and renamed over the old
// one, so a failed or interrupted write leaves the previous file as it was.
class XmlSerializeHelper {
public:
    static inline const QString LOCAL_FILE = QStringLiteral("local.xml");
    static inline const QString DOWNLOADS_FILE = QStringLiteral("downloads.xml");

    // The saved-tracks file name: "{0}.xml" of LOCAL_FILE, so "local.xml.xml".
    static QString localFileName();

    // Writes `tracks` (pass Lists::LocalTracks().snapshot()) to the saved-tracks file.
    // Throws ListFileError when the file cannot be created. Any failure while writing
    // the document (a text that XML 1.0 cannot hold included) posts the write notice
    // and returns normally; the previous file then stays.
    static void XmlSerialize(const Data::AudioTrackList& tracks);

    // Reads the saved-tracks file into a new list; never throws. Any failure (no file
    // included) posts the read notice (safe from a worker task) and gives an empty
    // list. Shared state is not touched: the caller assigns the result, e.g.
    // Lists::LocalTracks().assign(XmlSerializeHelper::XmlDeserialize()).
    static Data::AudioTrackList XmlDeserialize();

    // Deletes the saved-tracks file; every failure, a missing file included, is ignored.
    static void XmlSerializeClear();

    // Writes `data` to `filename` in the local folder as a download list document;
    // nothing happens when `data` is null, or silently when an existing file of that
    // name cannot be reached. Throws ListFileError when the document cannot be made
    // (a download status without a name, a text that XML 1.0 cannot hold) or the file
    // cannot be created or written; the previous file then stays. Call with the
    // collection on its own (the UI) thread.
    static void Serialize(const ::Data::TrackCollection* data, const QString& filename);
    // The same for a plain list; null entries are written as nil entries.
    static void Serialize(const Data::AudioTrackList* data, const QString& filename);

    // Reads a download list document from `filename` in the local folder into new
    // records. Absent when the file is missing or is not such a document (no notice);
    // throws ListFileError when an existing file cannot be opened. Entries written as
    // nil come back as null pointers.
    static std::optional<Data::AudioTrackList> Deserialize(const QString& filename);
};

} // namespace SDK
