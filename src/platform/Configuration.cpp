#include "Configuration.h"

#include "PrivateStorage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QTextStream>
#include <mutex>

namespace platform {
namespace {

struct Key {
    const char* group;
    const char* name;
    QString Configuration::*member;
};

// Rows of one group must stay together: WriteFile starts a new header whenever the group differs
// from that of the row before.
const Key keys[] = {
    {"ormelo", "rest_base", &Configuration::restBase},
    {"ormelo", "token_endpoint", &Configuration::tokenEndpoint},
    {"ormelo", "validation_redirect", &Configuration::validationRedirect},
    {"ormelo", "client_id", &Configuration::clientId},
    {"ormelo", "client_secret", &Configuration::clientSecret},
    {"lastfm", "auth_page", &Configuration::lastFmAuthPage},
    {"lastfm", "service", &Configuration::lastFmService},
    {"lastfm", "redirect_uri", &Configuration::lastFmRedirectUri},
    {"lastfm", "api_key", &Configuration::lastFmApiKey},
    {"lastfm", "secret", &Configuration::lastFmSecret},
};

std::mutex currentMutex;
Configuration current;

} // namespace

ConfigurationError::ConfigurationError(const QString& message)
    : std::runtime_error(message.toStdString()) {}

Configuration Configuration::FromFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw ConfigurationError("configuration file cannot be read: " + path);
    // A plain INI reader: "[group]" lines, "name = value" lines, '#' and ';' comments.
    // Values are taken verbatim (no list or escape rules), since they are addresses
    // and keys that must arrive exactly as written.
    QHash<QString, QString> values;
    // Until the first header the group is empty, so a value found there is stored as "/name" and
    // matches no row.
    QString group;
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    for (const QString& rawLine : lines) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith('#') || line.startsWith(';'))
            continue;
        if (line.startsWith('[') && line.endsWith(']')) {
            group = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        // Only the first equals sign splits, so "api_key = a=b" yields "a=b". A line without one
        // is skipped, and a repeated name keeps its last value.
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            continue;
        values.insert(group + '/' + line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    Configuration config;
    for (const Key& key : keys) {
        const QString fullName = QString::fromLatin1(key.group) + '/' + key.name;
        const auto it = values.constFind(fullName);
        // The key must be present but may be empty: "secret =" passes.
        if (it == values.constEnd())
            throw ConfigurationError("configuration file " + path + " lacks " + fullName);
        config.*key.member = *it;
    }
    return config;
}

void Configuration::WriteFile(const Configuration& config, const QString& path) {
    PrivateStorage::MakeFolder(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!PrivateStorage::OpenForWriting(file, QIODevice::WriteOnly | QIODevice::Text))
        throw ConfigurationError("cannot write " + path + ": " + file.errorString());
    QTextStream out(&file);
    const char* group = nullptr;
    for (const Key& key : keys) {
        if (!group || qstrcmp(group, key.group) != 0) {
            group = key.group;
            out << '[' << group << "]\n";
        }
        out << key.name << " = " << config.*key.member << '\n';
    }
    out.flush();
    if (!file.commit())
        throw ConfigurationError("cannot write " + path + ": " + file.errorString());
}

QString Configuration::LocatePath(const QStringList& arguments) {
    // Stops one short, so a last "--config" with no path after it is ignored here. This form wins
    // over "--config=PATH" wherever the two stand.
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--config"))
            return arguments[i + 1];
    }
    for (const QString& argument : arguments) {
        if (argument.startsWith(QLatin1String("--config=")))
            return argument.mid(9);
    }
    const QString fromEnvironment = qEnvironmentVariable("ZANDOLE_CONFIG");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (configHome.isEmpty())
        configHome = QDir::homePath() + "/.config";
    return configHome + "/zandole/zandole.conf";
}

// Returns a copy, so a later SetCurrent() does not change what the caller holds.
Configuration Configuration::Current() {
    std::lock_guard lock(currentMutex);
    return current;
}

void Configuration::SetCurrent(const Configuration& config) {
    std::lock_guard lock(currentMutex);
    current = config;
}

} // namespace platform
