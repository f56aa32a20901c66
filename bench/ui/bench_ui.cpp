// The track list view with 10,000 tracks, offscreen: the time from setting the items
// source to the first frame, the frame times while scrolling it end to end, and the
// resident memory with the list shown (the 10,000 records, and the view over them); beside the same list in a bare ListView with a
// trivial delegate (the floor).
//
// A batch download of 300 tracks of a list on screen, started as the command bar starts
// it: the longest gap between two frames of a window that draws continuously, from the
// start of the batch until every download has started (max_frame_gap_ms).
//
// Run with QT_QPA_PLATFORM=offscreen.
#include "Controls/AudioListElement.h"
#include "TestEnvironment.h"
#include "platform/Frame.h"
#include "platform/Window.h"
#include "playback/DownloadTrackHelper.h"
#include "sandbox/Sandbox.h"
#include "service/Lists.h"
#include "service/TrackCollection.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QFile>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <unistd.h>

namespace {

constexpr int trackCount = 10000;

double residentMiB() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

SDK::Data::AudioTrackList makeTracks() {
    SDK::Data::AudioTrackList tracks;
    tracks.reserve(trackCount);
    for (int i = 0; i < trackCount; ++i) {
        auto track = std::make_shared<SDK::Data::AudioTracks>();
        track->aid = QString::number(i);
        track->owner_id = QStringLiteral("100");
        track->title = QStringLiteral("Track title number %1").arg(i);
        track->artist = QStringLiteral("Artist %1").arg(i % 97);
        track->duration = QStringLiteral("3:%1").arg(i % 60, 2, 10, QLatin1Char('0'));
        track->url = QStringLiteral("http://127.0.0.1/audio/%1.wav").arg(i);
        tracks.append(track);
    }
    return tracks;
}

const char* bareList = R"(
import QtQuick
ListView {
    property var state
    model: null
    reuseItems: true
    delegate: Text { required property QtObject track; width: ListView.view.width; height: 56; text: track.title }
}
)";

struct Scene {
    QQmlEngine engine;
    QQuickWindow window;
    QQuickItem* root = nullptr;
    QQuickItem* list = nullptr;

    explicit Scene(bool full) {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        window.resize(1100, 720);
        QQmlComponent component(&engine);
        if (full)
            component.loadUrl(QUrl(QStringLiteral("qrc:/qt/qml/Zandole/Controls/AudioListElementView.qml")));
        else
            component.setData(bareList, QUrl());
        control = std::make_unique<Zandole::AudioListElement>();
        QObject* made = full ? component.createWithInitialProperties({{"control", QVariant::fromValue<QObject*>(control.get())}})
                             : component.create();
        if (!made)
            qFatal("%s", qPrintable(component.errorString()));
        root = qobject_cast<QQuickItem*>(made);
        root->setParentItem(window.contentItem());
        root->setSize(QSizeF(1100, 720));
        list = full ? root->findChild<QQuickItem*>(QStringLiteral("AudioList")) : root;
        window.show();
        frame();
    }
    ~Scene() { delete root; }

    // Waits for the next frame; its duration in ms. The rows the list drops are deleted
    // later, as the application's event loop deletes them between frames: processing
    // events outside a running loop never would, and the bench would measure a list that
    // keeps every row it ever made.
    double frame() {
        QElapsedTimer timer;
        timer.start();
        bool swapped = false;
        auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, [&] { swapped = true; });
        window.update();
        while (!swapped)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QObject::disconnect(connection);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return double(timer.nsecsElapsed()) / 1e6;
    }

    void setSource(Data::TrackCollection* tracks) {
        if (control && list != root)
            control->AudioList.setItemsSource(tracks);
        else
            list->setProperty("model", QVariant::fromValue<QObject*>(tracks));
    }

    std::unique_ptr<Zandole::AudioListElement> control;
};

void run(benchmark::State& state, bool full) {
    platform::Window::Current().setBoundsWidth(1100);
    const double base = residentMiB();
    Data::TrackCollection tracks;
    tracks.assign(makeTracks());
    const double records = residentMiB() - base;
    double firstFrame = 0, p99 = 0, worst = 0, memory = 0;
    for (auto _ : state) {
        Scene scene(full);
        const double before = residentMiB();
        QElapsedTimer timer;
        timer.start();
        scene.setSource(&tracks);
        scene.frame();
        firstFrame = double(timer.nsecsElapsed()) / 1e6;
        // End to end, three rows a frame.
        QList<double> frames;
        const double end = scene.list->property("contentHeight").toDouble();
        for (double y = 0; y < end; y += 168) {
            scene.list->setProperty("contentY", y);
            frames.append(scene.frame());
        }
        memory = residentMiB() - before;
        std::sort(frames.begin(), frames.end());
        p99 = frames.at(qsizetype(frames.size() * 0.99));
        worst = frames.last();
        scene.setSource(nullptr);
    }
    state.counters["first_frame_ms"] = firstFrame;
    state.counters["p99_frame_ms"] = p99;
    state.counters["max_frame_ms"] = worst;
    state.counters["rss_view_MiB"] = memory;
    state.counters["rss_records_MiB"] = records;
}

void BM_BatchDownload300_FrameGap(benchmark::State& state) {
    using Zandole::Helpers::DownloadTrackHelper;
    constexpr int batchSize = 300;
    test::TestEnvironment environment;
    sandbox::Sandbox service;
    platform::Window::Current().setBoundsWidth(1100);
    double worstGap = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SDK::Data::AudioTrackList records;
        for (int i = 0; i < batchSize; ++i) {
            auto track = std::make_shared<SDK::Data::AudioTracks>();
            track->aid = QString::number(i);
            track->title = QStringLiteral("Track %1").arg(i);
            track->artist = QStringLiteral("Artist");
            track->duration = QStringLiteral("3:00");
            // Large enough that no transfer ends while the batch starts.
            track->url = service.largeAudioUrl(64 * 1024 * 1024 + i);
            records.append(track);
        }
        Data::TrackCollection tracks;
        tracks.assign(records);
        Scene scene(true);
        scene.setSource(&tracks);
        scene.frame();
        // The window draws continuously, as while an animation runs.
        QElapsedTimer clock;
        clock.start();
        qint64 last = clock.nsecsElapsed();
        double gap = 0;
        auto connection = QObject::connect(&scene.window, &QQuickWindow::frameSwapped, [&] {
            const qint64 now = clock.nsecsElapsed();
            gap = std::max(gap, double(now - last) / 1e6);
            last = now;
            scene.window.update();
        });
        scene.window.update();
        state.ResumeTiming();

        QEventLoop loop;
        last = clock.nsecsElapsed();
        QFuture<bool> batch = DownloadTrackHelper::StartTrackDownloads(records);
        batch.then(&loop, [&loop](bool) { loop.quit(); });
        if (!batch.isFinished())
            loop.exec();
        scene.frame(); // the first frame after the batch closes the last gap

        state.PauseTiming();
        QObject::disconnect(connection);
        if (!batch.result())
            state.SkipWithError("the batch did not start");
        worstGap = std::max(worstGap, gap);
        DownloadTrackHelper::CancelDownloads();
        DownloadTrackHelper::requestOperations.clear();
        Data::Lists::ActiveDownloads().clear();
        scene.setSource(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["max_frame_gap_ms"] = worstGap;
}

void BM_TrackList10k(benchmark::State& state) { run(state, true); }
void BM_TrackList10k_BareListViewFloor(benchmark::State& state) { run(state, false); }

BENCHMARK(BM_TrackList10k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TrackList10k_BareListViewFloor)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BatchDownload300_FrameGap)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QUICK_CONTROLS_UNIVERSAL_THEME", "Dark");
    QQuickStyle::setStyle(QStringLiteral("Universal"));
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
