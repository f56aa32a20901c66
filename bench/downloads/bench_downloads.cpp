// One 200 MB track download over loopback through the download helper, beside `curl -o`
// of the same address in the same run. Reports throughput (bytes_per_second) and, for
// our download, how far the resident memory rose above where it stood before
// (rss_growth_MiB): a transfer that buffered the file would grow by its size.
#include "RangeServer.h"
#include "TestEnvironment.h"
#include "playback/DownloadTrackHelper.h"
#include "service/Lists.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <memory>

using namespace Zandole::Helpers;

namespace {

constexpr qint64 fileSize = 200LL * 1024 * 1024;

struct Fixture {
    test::TestEnvironment environment;
    test::RangeServer server;
    QString url;

    Fixture() {
        QByteArray body(fileSize, Qt::Uninitialized);
        for (qint64 i = 0; i < fileSize; ++i)
            body[i] = static_cast<char>((i * 131) >> 7);
        test::ServedFile served;
        served.body = body;
        server.serve("/big.mp3", served);
        url = server.url("/big.mp3");
    }
};

Fixture& fixture() {
    static Fixture instance;
    return instance;
}

qint64 residentBytes() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

void BM_DownloadTrack(benchmark::State& state) {
    Fixture& f = fixture();
    qint64 peakGrowth = 0;
    for (auto _ : state) {
        auto track = std::make_shared<SDK::Data::AudioTracks>();
        track->url = f.url;
        track->title = QStringLiteral("Big");
        const qint64 before = residentBytes();
        if (!DownloadTrackHelper::StartTrackDownload(track)) {
            state.SkipWithError("the download did not start");
            return;
        }
        for (int turn = 0; !Data::Lists::LocalTracks().snapshot().contains(track); ++turn) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (turn % 10 == 0)
                peakGrowth = std::max(peakGrowth, residentBytes() - before);
            QThread::msleep(1);
        }
        state.PauseTiming();
        if (track->length != fileSize)
            state.SkipWithError("the file is incomplete");
        QFile::remove(track->file->Path());
        Data::Lists::LocalTracks().clear();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * fileSize);
    state.counters["rss_growth_MiB"] = static_cast<double>(peakGrowth) / (1024.0 * 1024.0);
}
BENCHMARK(BM_DownloadTrack)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_CurlTool(benchmark::State& state) {
    Fixture& f = fixture();
    QTemporaryDir dir;
    const QString target = dir.filePath("big.mp3");
    for (auto _ : state) {
        QProcess curl;
        curl.start("curl", {"-s", "-o", target, f.url});
        if (!curl.waitForFinished(120000) || curl.exitCode() != 0) {
            state.SkipWithError("curl failed");
            return;
        }
        state.PauseTiming();
        QFile::remove(target);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * fileSize);
}
BENCHMARK(BM_CurlTool)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
