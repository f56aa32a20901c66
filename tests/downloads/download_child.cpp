// A client run that the restart tests end with SIGKILL: it starts one download into the
// folders its environment names and reports on stdout how far it got.
//   download_child midway URL TITLE   prints "progress N" once bytes are in the file
//   download_child quit URL TITLE     the same, then quits the application normally
//   download_child finished URL TITLE prints "running" once the transfer runs, then
//                                     "finished" once every byte is in, while its UI
//                                     thread is kept from handling the end
#include "playback/DownloadTrackHelper.h"
#include "service/AudioTracks.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <thread>

using namespace Zandole::Helpers;
using platform::BackgroundTransferStatus;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4)
        return 2;
    const QString mode = QString::fromLocal8Bit(argv[1]);
    auto track = std::make_shared<SDK::Data::AudioTracks>();
    track->url = QString::fromLocal8Bit(argv[2]);
    track->title = QString::fromLocal8Bit(argv[3]);
    if (!DownloadTrackHelper::StartTrackDownload(track))
        return 3;

    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const auto progress = track->download->Progress();
        const bool quit = mode == QLatin1String("quit");
        if ((quit || mode == QLatin1String("midway")) && progress.BytesReceived > 0) {
            std::printf("progress %llu\n", static_cast<unsigned long long>(progress.BytesReceived));
            std::fflush(stdout);
            poll.stop();
            if (quit) {
                // Keeps the record as the running downloads would, past the application's end.
                static SDK::Data::AudioTrackList kept{track};
                app.quit();
            }
        } else if (mode == QLatin1String("finished") &&
                   progress.Status == BackgroundTransferStatus::Running) {
            // The worker runs; from here on the UI thread never gets to the end.
            std::printf("running\n");
            std::fflush(stdout);
            while (track->download->Progress().Status == BackgroundTransferStatus::Running)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const auto status = track->download->Progress().Status;
            std::printf(status == BackgroundTransferStatus::Completed ? "finished\n" : "ended %d\n",
                        static_cast<int>(status));
            std::fflush(stdout);
            for (;;)
                std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    });
    poll.start(5);
    return app.exec();
}
