// Cold start, measured from the start of each process to the lines it prints on stdout.
// Three programs take turns in every round, against an in-process sandbox: the floor, an
// empty window of the same style ("first-frame"); the application without an account (the
// sign-in form's first frame); and the application with an account stored, whose sign-in
// page hands over to the shell after its 300 ms wait ("handover-end"), then draws the shell
// ("shell-frame") and the first row of the own audio list ("list-frame"). The resident
// memory of the floor and of the application with the list shown is read after one idle
// second. All draw with the same platform plugin (QT_QPA_PLATFORM as set, offscreen by
// default) inside a private D-Bus session with a keyring of their own. Prints the median
// and spread of each figure, the machine's load, and each figure against its goal.
#include "sandbox/Sandbox.h"
#include "support/PrivateKeyring.h"
#include "support/StoredAccountRun.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

namespace {

// The time of each line a process printed, and its resident memory once idle.
struct Sample {
    std::map<std::string, double> ms;
    double rssMb = 0;

    double at(const std::string& line) const {
        const auto found = ms.find(line);
        return found == ms.end() ? 0 : found->second;
    }
};

Sample runOnce(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
               const QByteArray& lastLine, bool measureMemory) {
    static const QList<QByteArray> lines{"first-frame", "handover-end", "shell-frame", "list-frame"};
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(qEnvironmentVariableIsSet("BENCH_VERBOSE") ? QProcess::ForwardedErrorChannel
                                                                             : QProcess::SeparateChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    process.waitForStarted();
    Sample sample;
    QByteArray output;
    while (process.state() == QProcess::Running && clock.elapsed() < 30000 && !sample.at(lastLine.toStdString())) {
        process.waitForReadyRead(10);
        output += process.readAllStandardOutput();
        const double now = clock.nsecsElapsed() / 1e6;
        for (const QByteArray& line : lines)
            if (output.contains(line + '\n') && !sample.at(line.toStdString()))
                sample.ms[line.toStdString()] = now;
    }
    if (measureMemory) {
        QThread::msleep(1000);
        sample.rssMb = bench::statusMb(process.processId());
    }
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

// Prints the median and spread of `values`; returns the median.
double report(const char* name, const char* what, const QList<double>& values) {
    const double middle = median(values);
    std::printf("%-15s %-22s median %7.1f ms (min %7.1f, max %7.1f)\n", name, what, middle,
                *std::min_element(values.begin(), values.end()), *std::max_element(values.begin(), values.end()));
    return middle;
}

QList<double> timesOf(const QList<Sample>& samples, const std::string& line) {
    QList<double> values;
    for (const Sample& s : samples)
        values.append(s.at(line));
    return values;
}

// Per run: the time from one line to the next.
QList<double> gapsOf(const QList<Sample>& samples, const std::string& from, const std::string& to) {
    QList<double> values;
    for (const Sample& s : samples)
        values.append(s.at(to) - s.at(from));
    return values;
}

QList<double> memoryOf(const QList<Sample>& samples) {
    QList<double> values;
    for (const Sample& s : samples)
        values.append(s.rssMb);
    return values;
}

QByteArray loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').mid(0, 3).join(' ') : QByteArray("?");
}

const char* verdict(bool met) { return met ? "met" : "NOT met"; }

} // namespace

int main(int argc, char* argv[]) {
    bench::runInPrivateKeyring(argc, argv);
    QCoreApplication app(argc, argv);
    const int runs = qEnvironmentVariableIntValue("BENCH_RUNS") > 0 ? qEnvironmentVariableIntValue("BENCH_RUNS") : 7;
    sandbox::Sandbox service;
    const bench::StoredAccountRun run(service);
    const QProcessEnvironment environment = run.environment();
    const QStringList configuration{QStringLiteral("--config"), run.configPath()};

    const QByteArray loadBefore = loadAverage();
    QList<Sample> floor, signIn, stored;
    for (int i = 0; i < runs; ++i) {
        floor.append(runOnce(QStringLiteral(EMPTY_WINDOW_EXECUTABLE), {}, environment, "first-frame", true));
        run.storeNoAccount();
        signIn.append(runOnce(QStringLiteral(ZANDOLE_EXECUTABLE), configuration, environment, "first-frame", false));
        run.storeAccount();
        stored.append(runOnce(QStringLiteral(ZANDOLE_EXECUTABLE), configuration, environment, "list-frame", true));
    }
    std::printf("%d runs each, platform %s, private keyring; load average %s before, %s after (%d cores)\n", runs,
                qPrintable(environment.value(QStringLiteral("QT_QPA_PLATFORM"))), loadBefore.constData(),
                loadAverage().constData(), QThread::idealThreadCount());

    const double floorMs = report("empty window", "first frame", timesOf(floor, "first-frame"));
    const double signInMs = report("sign-in form", "first frame", timesOf(signIn, "first-frame"));
    report("stored account", "first frame", timesOf(stored, "first-frame"));
    report("stored account", "hand-over end", timesOf(stored, "handover-end"));
    report("stored account", "shell frame", timesOf(stored, "shell-frame"));
    const double listMs = report("stored account", "list frame", timesOf(stored, "list-frame"));
    const double shellGap = report("stored account", "hand-over to shell", gapsOf(stored, "handover-end", "shell-frame"));
    const double listGap = report("stored account", "shell to list", gapsOf(stored, "shell-frame", "list-frame"));
    const double floorMb = median(memoryOf(floor));
    const double storedMb = median(memoryOf(stored));
    std::printf("resident after one idle second: empty window %.1f MB, stored account with the list %.1f MB\n", floorMb,
                storedMb);

    std::printf("shell frame %.1f ms after the hand-over's end (goal at most 30 ms): %s\n", shellGap,
                verdict(shellGap <= 30));
    std::printf("list frame %.1f ms after the shell frame (goal at most 20 ms): %s\n", listGap, verdict(listGap <= 20));
    std::printf("sign-in form's first frame %.2fx the empty window's (goal at most 1.3x): %s\n", signInMs / floorMs,
                verdict(signInMs <= 1.3 * floorMs));
    std::printf("idle memory with the list: floor + %.1f MB (goal at most 22 MB): %s\n", storedMb - floorMb,
                verdict(storedMb - floorMb <= 22));
    std::printf("list frame %.2fx the empty window's first frame\n", listMs / floorMs);
    return 0;
}
