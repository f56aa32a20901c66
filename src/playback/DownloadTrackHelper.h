#pragma once

#include "platform/DownloadOperation.h"
#include "service/AudioTracks.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <optional>

namespace Zandole::Helpers {

using platform::DownloadOperationPtr;
using SDK::Data::AudioTrackList;
using SDK::Data::AudioTracksPtr;

// Downloads of tracks into "Zandole Cache" in the music library. A running download's
// record stands in Lists::ActiveDownloads() and carries its progress in its notifying
// members; a finished one moves to Lists::LocalTracks(). Everything here runs on the UI
// thread.
class DownloadTrackHelper {
public:
    // The transfers this process started or attached whose handling has not ended.
    static QList<DownloadOperationPtr> requestOperations;

    // Starts a new transfer (`start` true) or follows one that survived a restart, and
    // returns at once; the handling goes on by itself.
    static void StartDownload(const DownloadOperationPtr& download, bool start);
    // Ends when the transfer completes, fails or is cancelled; never fails.
    static QFuture<void> HandleDownloadAsync(const DownloadOperationPtr& download, bool start);
    // Carries the transfer's progress into its record, and completes the record when the
    // transfer is complete.
    static void DownloadProgress(const DownloadOperationPtr& download);
    // `name` without the characters ! " № # ; $ % ^ : & ? * / |.
    static QString NameSymbolTest(const QString& name);
    // The file name of a track titled `title`: the title cleaned by NameSymbolTest,
    // without control characters (U+0000 to U+001F, U+007F) and bidirectional overrides
    // and isolates (U+202A to U+202E, U+2066 to U+2069), cut at a character so that with
    // ".mp3" it takes at most TrackFileNameBytes bytes of UTF-8.
    static QString TrackFileName(const QString& title);
    // Well below the 255 bytes a file name may have, so the numbering of a taken name
    // (" (9999)") still fits.
    static constexpr qsizetype TrackFileNameBytes = 200;
    // Cancels every transfer of the application and empties the running downloads.
    static void CancelDownloads();

    // True when `track`'s address is, character for character, the address text the
    // transfer was made from.
    static bool DownloadUrlMatch(const AudioTracksPtr& track, const DownloadOperationPtr& download);

    // Creates the track's file and starts its download; false when that fails (no file
    // could be made for its title, or the address is not one that can be downloaded).
    static bool StartTrackDownload(const AudioTracksPtr& track);
    // Starts the downloads of `tracks` in order and stops at the first that fails, with
    // an error notice. The first starts at once; each later one after a turn of the event
    // loop, so a long batch does not hold up the window. The future gives true once every
    // download started, false when one failed.
    static QFuture<bool> StartTrackDownloads(const AudioTrackList& tracks);
    // Cancels a running download and takes its record out of the running downloads.
    static void CancelTrackDownload(const AudioTracksPtr& track);

    // Resumes, once per run, the downloads of the last run: `saved` is the list read from
    // the download list file (absent when there was none). Each saved record is matched
    // with a transfer the platform still holds: a finished one goes straight to the saved
    // tracks, any other is followed again and listed as running; the rest are dropped.
    // The future ends when every transfer has been looked at.
    static QFuture<void> ResumeDownloads(const std::optional<AudioTrackList>& saved);
    // The same with the records of the download list file "downloads.xml"; a file that is
    // missing, unreadable or cannot be opened leaves no saved record to match.
    static QFuture<void> ResumeSavedDownloads();

    // "R/T МБ" with both sizes in MiB, two decimals in the current locale.
    static QString ProgressText(quint64 received, quint64 total);

    // The texts of the downloads.
    static inline const QString waitingText = QStringLiteral("Ожидание");
    static inline const QString failedText = QStringLiteral("Что-то пошло ни так.");
    static QString DownloadedText(const QString& title);
};

} // namespace Zandole::Helpers
