// Starts a program repeatedly and measures the time from the start of the process to its
// "shell-frame" line and to its "list-frame" line (the first frame with a row of the own
// audio list drawn), then its resident memory after one idle second. The application is
// started with an account stored, against an in-process sandbox; the floor is an empty
// window of the same style, whose first frame counts for both. Both draw with the same
// platform plugin (QT_QPA_PLATFORM as set, offscreen by default). Prints the median and
// the spread of each, and the application's list frame against the goal (2.5x the floor).
#include "sandbox/Sandbox.h"
#include "support/StoredAccountRun.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

struct Sample {
    double shellMs = 0;
    double listMs = 0;
    double rssMb = 0;
};

Sample runOnce(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
               bool expectsList) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(qEnvironmentVariableIsSet("BENCH_VERBOSE") ? QProcess::ForwardedErrorChannel : QProcess::SeparateChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    process.waitForStarted();
    Sample sample;
    QByteArray output;
    while (process.state() == QProcess::Running && clock.elapsed() < 30000) {
        process.waitForReadyRead(10);
        output += process.readAllStandardOutput();
        const double now = clock.nsecsElapsed() / 1e6;
        if (sample.shellMs == 0 && output.contains("shell-frame"))
            sample.shellMs = now;
        if (sample.listMs == 0 && output.contains("list-frame"))
            sample.listMs = now;
        // The floor has no list: its first frame stands for both.
        if (!expectsList)
            sample.listMs = sample.shellMs;
        if (sample.listMs > 0)
            break;
    }
    QThread::msleep(1000);
    sample.rssMb = bench::statusMb(process.processId());
    process.terminate();
    if (!process.waitForFinished(5000))
        process.kill();
    process.waitForFinished();
    return sample;
}

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void reportSpread(const char* name, const char* what, const QList<double>& values) {
    std::printf("%-14s %-12s median %7.1f ms (min %7.1f, max %7.1f)\n", name, what, median(values),
                *std::min_element(values.begin(), values.end()), *std::max_element(values.begin(), values.end()));
}

// The medians of the list frame and of the idle resident memory.
std::pair<double, double> report(const char* name, const QList<Sample>& samples) {
    QList<double> shell, list, rss;
    for (const Sample& s : samples) {
        shell.append(s.shellMs);
        list.append(s.listMs);
        rss.append(s.rssMb);
    }
    reportSpread(name, "shell frame", shell);
    reportSpread(name, "list frame", list);
    std::printf("%-14s resident median %6.1f MB after one idle second\n", name, median(rss));
    return {median(list), median(rss)};
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int runs = qEnvironmentVariableIntValue("BENCH_RUNS") > 0 ? qEnvironmentVariableIntValue("BENCH_RUNS") : 7;
    sandbox::Sandbox service;
    const bench::StoredAccountRun run(service);
    const QProcessEnvironment environment = run.environment();

    QList<Sample> floor, application;
    for (int i = 0; i < runs; ++i) {
        floor.append(runOnce(QStringLiteral(EMPTY_WINDOW_EXECUTABLE), {}, environment, false));
        run.storeAccount();
        application.append(
            runOnce(QStringLiteral(ZANDOLE_EXECUTABLE), {QStringLiteral("--config"), run.configPath()}, environment, true));
    }
    std::printf("%d runs each, platform %s\n", runs, qPrintable(environment.value(QStringLiteral("QT_QPA_PLATFORM"))));
    const auto [floorMs, floorMb] = report("empty window", floor);
    const auto [applicationMs, applicationMb] = report("zandole", application);
    std::printf("list frame: %.2fx the floor (goal at most 2.5x); idle memory: floor + %.1f MB\n",
                applicationMs / floorMs, applicationMb - floorMb);
    return 0;
}
