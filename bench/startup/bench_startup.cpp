// Starts a program repeatedly and measures the time from the start of the process to its
// "shell-frame" line, then its resident memory after one idle second. The application is
// started with an account stored, against an in-process sandbox; the floor is an empty
// window of the same style. Both draw with the same platform plugin (QT_QPA_PLATFORM as
// set, offscreen by default). Prints the median and the spread of each.
#include "platform/Configuration.h"
#include "sandbox/Sandbox.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>

namespace {

struct Sample {
    double ms = 0;
    double rssMb = 0;
};

double residentMb(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

Sample runOnce(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    process.waitForStarted();
    Sample sample;
    while (process.state() == QProcess::Running) {
        process.waitForReadyRead(50);
        if (process.readAllStandardOutput().contains("shell-frame")) {
            sample.ms = clock.nsecsElapsed() / 1e6;
            break;
        }
        if (clock.elapsed() > 30000)
            break;
    }
    QThread::msleep(1000);
    sample.rssMb = residentMb(process.processId());
    if (qEnvironmentVariableIsSet("BENCH_MAPS")) // where the memory is, for a look
        QProcess::execute(QStringLiteral("bash"), {QStringLiteral("-c"),
            QStringLiteral("grep -E 'Rss|VmRSS' /proc/%1/status; awk '/^[0-9a-f]+-/{n=$6==\"\"?\"[anon]\":$6} /^Rss:/{r[n]+=$2} END{for(k in r) print r[k], k}' /proc/%1/smaps | sort -rn | head -8").arg(process.processId())});
    process.terminate();
    if (!process.waitForFinished(5000))
        process.kill();
    process.waitForFinished();
    return sample;
}

void report(const char* name, QList<Sample> samples) {
    auto median = [](QList<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    QList<double> ms, rss;
    for (const Sample& s : samples) {
        ms.append(s.ms);
        rss.append(s.rssMb);
    }
    std::printf("%-14s first frame median %7.1f ms (min %7.1f, max %7.1f)   resident median %6.1f MB\n", name,
                median(ms), *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()),
                median(rss));
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int runs = qEnvironmentVariableIntValue("BENCH_RUNS") > 0 ? qEnvironmentVariableIntValue("BENCH_RUNS") : 7;
    sandbox::Sandbox service;
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("zandole.conf"));
    service.writeConfiguration(config);
    // The stored account, under the settings keys start-up reads.
    const QJsonObject settings{{QStringLiteral("userid"), service.userId()},
                               {QStringLiteral("token"), service.accessToken()},
                               {QStringLiteral("ReloadNotyfi"), true}};
    // Written before every run: a run may move the token into the credential store.
    auto storeAccount = [&] {
        QFile file(dir.filePath(QStringLiteral("settings.json")));
        file.open(QIODevice::WriteOnly);
        file.write(QJsonDocument(settings).toJson());
    };

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("ZANDOLE_REPORT_SHELL_FRAME"), QStringLiteral("1"));
    environment.insert(QStringLiteral("ZANDOLE_SETTINGS_FILE"), dir.filePath(QStringLiteral("settings.json")));
    environment.insert(QStringLiteral("ZANDOLE_LOCAL_FOLDER"), dir.filePath(QStringLiteral("local")));
    environment.insert(QStringLiteral("ZANDOLE_DATA_DIR"), dir.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("ZANDOLE_MUSIC_DIR"), dir.filePath(QStringLiteral("music")));
    environment.insert(QStringLiteral("ZANDOLE_TILE_FILE"), dir.filePath(QStringLiteral("tile.xml")));
    environment.insert(QStringLiteral("ZANDOLE_AUDIO_OUTPUT"), QStringLiteral("null"));

    QList<Sample> floor, application;
    for (int i = 0; i < runs; ++i) {
        floor.append(runOnce(QStringLiteral(EMPTY_WINDOW_EXECUTABLE), {}, environment));
        storeAccount();
        application.append(runOnce(QStringLiteral(ZANDOLE_EXECUTABLE), {QStringLiteral("--config"), config}, environment));
    }
    std::printf("%d runs each, platform %s\n", runs, qPrintable(environment.value(QStringLiteral("QT_QPA_PLATFORM"))));
    report("empty window", floor);
    report("zandole", application);
    return 0;
}
