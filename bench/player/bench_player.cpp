// Start-up latency of playback and the cost of building playlists and page lists.
#include "../../tests/player/PlayerFixture.h"
#include "TestEnvironment.h"
#include "playback/AudioListHelper.h"
#include "playback/MediaPlayerHelper.h"
#include "sandbox/Sandbox.h"
#include "service/Lists.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QtConcurrent>
#include <benchmark/benchmark.h>
#include <mpv/client.h>
#include <thread>

using namespace Zandole::Helpers;

namespace {

// Created on first use, after main has made the application object, and never deleted, so no
// destructor of it runs during static destruction, when that object is gone.
sandbox::Sandbox& service() {
    static sandbox::Sandbox* made = new sandbox::Sandbox;
    return *made;
}

// A track of the sandbox's catalogue (a few seconds of 22 kHz 16-bit WAV).
QString trackAddress() {
    return service().catalogue().first().url;
}

// Runs the event loop by hand so that queued signals and futures progress while waiting. The 100
// microsecond sleep limits how finely the end is seen, and there is no timeout: a condition that
// never holds blocks the benchmark.
void spinUntil(const std::function<bool()>& done) {
    while (!done()) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

// SetPlayList, move and play, until the player reports a position past 0.
void BM_FirstPosition_Player(benchmark::State& state) {
    const SDK::Data::AudioTrackList tracks{test::makeTrack("1", trackAddress())};
    platform::MediaPlayer& player = MediaPlayerHelper::player();
    for (auto _ : state) {
        // The reset is not timed. Waiting for Closed makes each iteration start from an empty
        // player; otherwise the position of the previous round could end the wait below at once.
        state.PauseTiming();
        player.Pause();
        MediaPlayerHelper::InitializationPlayer();
        spinUntil([&] { return player.CurrentState() == platform::MediaPlayerState::Closed; });
        state.ResumeTiming();
        MediaPlayerHelper::SetPlayList(tracks);
        MediaPlayerHelper::playbackList()->MoveTo(0);
        player.Play();
        spinUntil([&] { return player.Position() > 0; });
    }
    // Leaves the player paused, so that no playback runs on into the benchmarks that follow.
    player.Pause();
}
BENCHMARK(BM_FirstPosition_Player)->Unit(benchmark::kMillisecond)->Iterations(30);

// The anchor: libmpv alone with the null output, loadfile until time-pos > 0.
void BM_FirstPosition_LibmpvAnchor(benchmark::State& state) {
    mpv_handle* mpv = mpv_create();
    // The options go in before mpv_initialize, because "config" and "load-scripts" act during
    // start-up. "idle" keeps the core alive with nothing to play, so one handle serves all
    // iterations. The first entry spells out std::pair, from which the type of the whole list is
    // deduced.
    for (const auto& [k, v] : {std::pair{"config", "no"},
                               {"terminal", "no"},
                               {"idle", "yes"},
                               {"vid", "no"},
                               {"ao", "null"},
                               {"ytdl", "no"},
                               {"load-scripts", "no"},
                               {"osc", "no"}})
        mpv_set_option_string(mpv, k, v);
    mpv_initialize(mpv);
    mpv_observe_property(mpv, 1, "time-pos", MPV_FORMAT_DOUBLE);
    // Keeps the bytes alive for the loop: the command array holds only a pointer into them.
    const QByteArray address = trackAddress().toUtf8();
    for (auto _ : state) {
        const char* load[] = {"loadfile", address.constData(), "replace", nullptr};
        mpv_command(mpv, load);
        bool playing = false;
        while (!playing) {
            // Returns after at most a second with an empty event if nothing happened; the loop
            // then simply waits again. The event's data is valid only until the next call.
            mpv_event* event = mpv_wait_event(mpv, 1.0);
            if (event->event_id == MPV_EVENT_PROPERTY_CHANGE) {
                auto* property = static_cast<mpv_event_property*>(event->data);
                // The format is tested before the value is read: while time-pos is unavailable,
                // the change arrives without a double behind the pointer.
                playing = property->format == MPV_FORMAT_DOUBLE &&
                          *static_cast<double*>(property->data) > 0;
            }
        }
        state.PauseTiming();
        const char* stop[] = {"stop", nullptr};
        mpv_command(mpv, stop);
        // Discards events until the core is idle, including late positions of the stopped file,
        // which could otherwise count as the start of the next one.
        while (mpv_wait_event(mpv, 0.05)->event_id != MPV_EVENT_IDLE) {
        }
        state.ResumeTiming();
    }
    mpv_terminate_destroy(mpv);
}
BENCHMARK(BM_FirstPosition_LibmpvAnchor)->Unit(benchmark::kMillisecond)->Iterations(30);

// The anchor as a command: `mpv --ao=null` playing the first 10 ms of the address and
// exiting (process start and exit included).
void BM_FirstPosition_MpvCommand(benchmark::State& state) {
    // Put together before the loop, so that looking up the address, and starting the sandbox on
    // first use, is not timed.
    const QStringList arguments{"--no-config",   "--ao=null",  "--vid=no",
                                "--no-terminal", "--end=0.01", trackAddress()};
    for (auto _ : state) {
        QProcess mpv;
        mpv.start("mpv", arguments);
        mpv.waitForFinished(10000);
    }
}
BENCHMARK(BM_FirstPosition_MpvCommand)->Unit(benchmark::kMillisecond)->Iterations(10);

// The prefix keeps the ids of two lists apart: "s" gives s0, s1 and so on, "f" gives f0, f1, so
// tracks match only where a benchmark copies the fields over.
SDK::Data::AudioTrackList manyTracks(int count, const QString& prefix) {
    SDK::Data::AudioTrackList tracks;
    tracks.reserve(count);
    for (int i = 0; i < count; ++i)
        tracks.append(
            test::makeTrack(prefix + QString::number(i),
                            QStringLiteral("http://127.0.0.1:9/%1%2.mp3").arg(prefix).arg(i)));
    return tracks;
}

void BM_SetPlayList300(benchmark::State& state) {
    const auto tracks = manyTracks(300, "p");
    for (auto _ : state) {
        // Emptying the player and handling the events this raises are kept out of the time, which
        // covers SetPlayList alone.
        state.PauseTiming();
        MediaPlayerHelper::InitializationPlayer();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        MediaPlayerHelper::SetPlayList(tracks);
    }
}
BENCHMARK(BM_SetPlayList300)->Unit(benchmark::kMillisecond);

// 300 fetched tracks, of which every third is among 10,000 saved tracks with files.
void BM_PreparationTrackList300Against10000(benchmark::State& state) {
    SDK::Data::AudioTrackList saved = manyTracks(10000, "s");
    for (const auto& t : saved) {
        t->file = std::make_shared<platform::StorageFile>(QStringLiteral("/m/x.mp3"));
        t->localUri = QStringLiteral("/m/x.mp3");
        t->setLocalStatus(true);
    }
    // The list of saved tracks is shared by the whole process, hence the clear at the end of this
    // benchmark.
    Data::Lists::LocalTracks().assign(saved);
    SDK::Data::AudioTrackList fetched = manyTracks(300, "f");
    // Spreads 100 matches over the saved list: track 3 takes the identity of saved 90, and the
    // last, 297, that of saved 8910. The factor 30 must keep the index below 10,000.
    for (int i = 0; i < fetched.size(); i += 3) {
        fetched[i]->aid = saved[i * 30]->aid;
        fetched[i]->title = saved[i * 30]->title;
    }
    AudioListHelper helper;
    for (auto _ : state) {
        QFuture<void> done = helper.PreparationTrackList(fetched, true);
        spinUntil([&] { return done.isFinished(); });
    }
    Data::Lists::LocalTracks().clear();
}
BENCHMARK(BM_PreparationTrackList300Against10000)->Unit(benchmark::kMillisecond);

// For comparison: every saved record against every fetched track, a worker task per
// match, each waited for (the unindexed form the list preparation replaces).
void BM_ReferenceNestedMatching300Against10000(benchmark::State& state) {
    // Uses the same sizes and matching pattern as the benchmark above, so that the two times can
    // be compared, but walks its own list and leaves the shared one alone.
    SDK::Data::AudioTrackList saved = manyTracks(10000, "s");
    for (const auto& t : saved)
        t->file = std::make_shared<platform::StorageFile>(QStringLiteral("/m/x.mp3"));
    SDK::Data::AudioTrackList fetched = manyTracks(300, "f");
    for (int i = 0; i < fetched.size(); i += 3) {
        fetched[i]->aid = saved[i * 30]->aid;
        fetched[i]->title = saved[i * 30]->title;
    }
    for (auto _ : state) {
        // Makes 10,000 x 300, or 3,000,000, comparisons per iteration. The ids and titles are
        // never changed by a match, so every iteration repeats the same work.
        for (const auto& s : saved) {
            for (const auto& t : fetched) {
                if (s->aid == t->aid && s->title == t->title) {
                    // The task captures both loop variables by reference. Waiting for it at once
                    // keeps them valid while it runs, and means that no two tasks run together.
                    QtConcurrent::run([&] {
                        if (s->file) {
                            t->file = s->file;
                            t->localUri = s->localUri;
                        }
                    }).waitForFinished();
                }
            }
        }
    }
}
BENCHMARK(BM_ReferenceNestedMatching300Against10000)->Unit(benchmark::kMillisecond);

} // namespace

// The environment variables are set before the application object and the player exist, so nothing
// reads the old values. The bus address names a path that does not exist, which keeps the run off
// the user's session bus. `environment` is declared after `app` and therefore destroyed before it.
int main(int argc, char** argv) {
    qputenv("ZANDOLE_AUDIO_OUTPUT", "null");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    QCoreApplication app(argc, argv);
    test::TestEnvironment environment;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
