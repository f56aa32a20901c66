// One 200 MB track download over loopback through the download helper, beside `curl -o`
// of the same address in the same run. Reports throughput (bytes_per_second) and, for
// our download, how far the resident memory rose above where it stood before
// (rss_growth_MiB): a transfer that buffered the file would grow by its size.
//
// A batch of 300 tracks from the sandbox started at once through the download helper,
// timed until every one is a saved track, with the peak number of threads of the process
// (peak_threads, beside threads_before, the count before the batch) and its resident
// memory growth; beside the same 300 files fetched by one
// curl process with parallel transfers (curl --parallel, at most 4 and at most 50 at
// once).
#include "RangeServer.h"
#include "TestEnvironment.h"
#include "playback/DownloadTrackHelper.h"
#include "sandbox/Sandbox.h"
#include "service/Lists.h"

#include <QDir>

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

constexpr int batchSize = 300;
constexpr qint64 batchTrackBytes = 1024 * 1024;

struct BatchFixture {
    sandbox::Sandbox service;
    QStringList urls;

    BatchFixture() {
        // Distinct addresses: a file of its own size each, generated as it is sent.
        for (int i = 0; i < batchSize; ++i)
            urls.append(service.largeAudioUrl(batchTrackBytes + i));
    }
};

BatchFixture& batchFixture() {
    static BatchFixture instance;
    return instance;
}

int threadCount() {
    return static_cast<int>(
        QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

void BM_DownloadBatch300(benchmark::State& state) {
    BatchFixture& f = batchFixture();
    test::TestEnvironment environment;
    int peakThreads = 0;
    qint64 peakGrowth = 0;
    const int threadsBefore = threadCount(); // the sandbox's own and Qt's
    for (auto _ : state) {
        SDK::Data::AudioTrackList tracks;
        for (int i = 0; i < batchSize; ++i) {
            auto track = std::make_shared<SDK::Data::AudioTracks>();
            track->url = f.urls.at(i);
            track->title = QStringLiteral("Track %1").arg(i);
            tracks.append(track);
        }
        const qint64 before = residentBytes();
        QFuture<bool> batch = DownloadTrackHelper::StartTrackDownloads(tracks);
        while (Data::Lists::LocalTracks().size() < batchSize && !(batch.isFinished() && !batch.result())) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            peakThreads = std::max(peakThreads, threadCount());
            peakGrowth = std::max(peakGrowth, residentBytes() - before);
            QThread::msleep(1);
        }
        state.PauseTiming();
        if (!batch.isFinished() || !batch.result())
            state.SkipWithError("the batch did not start");
        for (const auto& track : tracks) {
            if (track->length != track->file->Size() || track->length < batchTrackBytes)
                state.SkipWithError("a file is incomplete");
            QFile::remove(track->file->Path());
        }
        Data::Lists::LocalTracks().clear();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * batchSize * batchTrackBytes);
    state.counters["threads_before"] = threadsBefore;
    state.counters["peak_threads"] = peakThreads;
    state.counters["rss_growth_MiB"] = static_cast<double>(peakGrowth) / (1024.0 * 1024.0);
}
BENCHMARK(BM_DownloadBatch300)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_CurlParallel300(benchmark::State& state) {
    BatchFixture& f = batchFixture();
    QTemporaryDir dir;
    // One config file with every address and its output file.
    QFile config(dir.filePath("batch.curlrc"));
    if (!config.open(QIODevice::WriteOnly)) {
        state.SkipWithError("no config file");
        return;
    }
    for (int i = 0; i < batchSize; ++i)
        config.write(QStringLiteral("url = \"%1\"\noutput = \"%2\"\n")
                         .arg(f.urls.at(i), dir.filePath(QStringLiteral("%1.wav").arg(i)))
                         .toUtf8());
    config.close();
    const QString parallelMax = QString::number(state.range(0));
    for (auto _ : state) {
        QProcess curl;
        curl.start("curl",
                   {"-s", "--parallel", "--parallel-max", parallelMax, "-K", config.fileName()});
        if (!curl.waitForFinished(600000) || curl.exitCode() != 0) {
            state.SkipWithError("curl failed");
            return;
        }
        state.PauseTiming();
        for (int i = 0; i < batchSize; ++i)
            QFile::remove(dir.filePath(QStringLiteral("%1.wav").arg(i)));
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * batchSize * batchTrackBytes);
}
BENCHMARK(BM_CurlParallel300)
    ->Arg(4)
    ->Arg(50)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
