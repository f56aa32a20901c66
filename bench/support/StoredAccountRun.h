#pragma once

// What the application benchmarks share: a folder with a client configuration for an
// in-process sandbox and an account stored under the settings keys start-up reads, the
// environment both programs of a run start with, and a process's resident memory.
#include "sandbox/Sandbox.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace bench {

class StoredAccountRun {
public:
    explicit StoredAccountRun(const sandbox::Sandbox& service) : m_service(service) {
        service.writeConfiguration(configPath());
    }

    QString configPath() const { return m_dir.filePath(QStringLiteral("zandole.conf")); }
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Written before every start: a run may move the token into the credential store.
    void storeAccount() const {
        writeSettings({{QStringLiteral("userid"), m_service.userId()},
                       {QStringLiteral("token"), m_service.accessToken()},
                       {QStringLiteral("ReloadNotyfi"), true}});
    }
    // Settings without an account: the application shows the sign-in form.
    void storeNoAccount() const { writeSettings({{QStringLiteral("ReloadNotyfi"), true}}); }

    // The application's folders in this run's folder, the null audio output, the frame
    // reports on, and the platform plugin as set (offscreen by default).
    QProcessEnvironment environment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("ZANDOLE_REPORT_MILESTONES"), QStringLiteral("1"));
        environment.insert(QStringLiteral("ZANDOLE_SETTINGS_FILE"), path(QStringLiteral("settings.json")));
        environment.insert(QStringLiteral("ZANDOLE_LOCAL_FOLDER"), path(QStringLiteral("local")));
        environment.insert(QStringLiteral("ZANDOLE_DATA_DIR"), path(QStringLiteral("data")));
        environment.insert(QStringLiteral("ZANDOLE_MUSIC_DIR"), path(QStringLiteral("music")));
        environment.insert(QStringLiteral("ZANDOLE_TILE_FILE"), path(QStringLiteral("tile.xml")));
        environment.insert(QStringLiteral("ZANDOLE_AUDIO_OUTPUT"), QStringLiteral("null"));
        return environment;
    }

private:
    void writeSettings(const QJsonObject& settings) const {
        QFile file(path(QStringLiteral("settings.json")));
        if (file.open(QIODevice::WriteOnly))
            file.write(QJsonDocument(settings).toJson());
    }

    const sandbox::Sandbox& m_service;
    QTemporaryDir m_dir;
};

// A field of /proc/PID/status in megabytes ("VmRSS", "VmHWM"); 0 when unreadable.
inline double statusMb(qint64 pid, const QByteArray& field = "VmRSS") {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

} // namespace bench
