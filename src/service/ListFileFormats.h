#pragma once

#include "AudioTracks.h"

#include <QByteArray>
#include <QString>
#include <optional>

// The byte formats of the two list files, apart from any file handling, so that the
// readers can be fed arbitrary bytes directly (tests, fuzzing, benchmarks).
namespace SDK::Detail {

// The saved-tracks document: root "AudioTracks", one "item" per track with "aid",
// "local_uri", "url", "title", "artist", "owner" and "duration".
// Null on failure, with `error` set (a text that XML 1.0 cannot hold, a null record).
QByteArray writeLocalTracks(const Data::AudioTrackList& tracks, QString& error);
// One record per distinct "aid", members taken from the first item of that aid that
// holds them, `LocalStatus` true. Absent on any failure, with `error` set.
std::optional<Data::AudioTrackList> readLocalTracks(QByteArray bytes, QString& error);

// The download list document: root "ArrayOfAudioTracks" declaring the xsi and xsd
// prefixes, one "AudioTracks" per entry (xsi:nil for a null entry).
// Null on failure, with `error` set (a status without a name, a text XML cannot hold).
QByteArray writeDownloadList(const Data::AudioTrackList& tracks, QString& error);
// Null entries stand for nil ones. Absent on any failure, with `error` set.
std::optional<Data::AudioTrackList> readDownloadList(QByteArray bytes, QString& error);

} // namespace SDK::Detail
