/*
 * Backs the Last.fm account with stored values: name, signature and scrobbling switch in the local
 * settings, the session key in one KeptSecret shared by the process. Getters go through readOr and
 * setters through tryWrite, which stop exceptions from the stores; each setter then calls notify.
 * A key stored in an earlier run is visible only after LoadKey has finished.
 */
#include "LastFmAcc.h"

#include "Logging.h"
#include "StoredSecret.h"
#include "platform/ApplicationData.h"

#include <QMetaMethod>

namespace SDK {
namespace {

const QString kNameSetting = QStringLiteral("last_name");
const QString kSigSetting = QStringLiteral("api_sig");

KeptSecret& sessionKeySecret() {
    // Created on first use and shared by all instances. The second name is the older settings
    // entry, from which the key is moved into the vault when the vault has none.
    static KeptSecret secret(QStringLiteral("lastfm_session_key"), QStringLiteral("last_key"));
    return secret;
}

platform::LocalSettings& settings() {
    return platform::ApplicationData::Current().LocalSettingsContainer();
}

// The properties are read and written through Qt's meta-calls (QML bindings), which
// no exception may cross. A store that cannot be read gives the value of "nothing
// stored"; one that cannot be written keeps what it held. Either is logged.
template <typename T, typename Read> T readOr(const char* step, T fallback, Read read) {
    try {
        return read();
    } catch (...) {
        platform::logSwallowedException(lcService(), step);
        return fallback;
    }
}

template <typename Write> void tryWrite(const char* step, Write write) {
    try {
        write();
    } catch (...) {
        platform::logSwallowedException(lcService(), step);
    }
}

} // namespace

LastFmAcc::LastFmAcc(QObject* parent)
    : QObject(parent) {}

void LastFmAcc::notify(const QString& name, void (LastFmAcc::*signal)()) {
    emit(this->*signal)();
    // The property's own signal has gone out already; the general one is skipped when nobody
    // listens to it.
    if (isSignalConnected(QMetaMethod::fromSignal(&LastFmAcc::PropertyChanged)))
        emit PropertyChanged(name);
}

QString LastFmAcc::name() const {
    return readOr("reading the Last.fm name", QString(),
                  [] { return settings().textValue(kNameSetting).value_or(QString()); });
}

void LastFmAcc::setName(const QString& value) {
    tryWrite("storing the Last.fm name", [&] { settings().setText(kNameSetting, value); });
    notify(QStringLiteral("name"), &LastFmAcc::nameChanged);
}

QFuture<void> LastFmAcc::LoadKey() {
    // Starts as a finished future, so that a caller can still wait on the result when load()
    // throws.
    QFuture<void> loaded = QtFuture::makeReadyFuture();
    tryWrite("loading the Last.fm session key", [&loaded] { loaded = sessionKeySecret().load(); });
    return loaded;
}

QString LastFmAcc::key() const {
    return readOr("reading the Last.fm session key", QString(),
                  [] { return sessionKeySecret().value().value_or(QString()); });
}

void LastFmAcc::setKey(const QString& value) {
    // Two failure paths: tryWrite catches an exception thrown before a future exists, onFailed one
    // that arrives later from the background write. In the second case key() already returns the
    // new value, since KeptSecret changes its copy first.
    tryWrite("storing the Last.fm session key", [&] {
        sessionKeySecret().write(value).onFailed(
            [] { platform::logSwallowedException(lcService(), "storing the Last.fm session key"); });
    });
    notify(QStringLiteral("key"), &LastFmAcc::keyChanged);
}

QString LastFmAcc::sig() const {
    return readOr("reading the Last.fm signature", QString(),
                  [] { return settings().textValue(kSigSetting).value_or(QString()); });
}

void LastFmAcc::setSig(const QString& value) {
    tryWrite("storing the Last.fm signature", [&] { settings().setText(kSigSetting, value); });
    notify(QStringLiteral("sig"), &LastFmAcc::sigChanged);
}

bool LastFmAcc::scrobble() const {
    return readOr("reading the scrobbling switch", false,
                  [] { return settings().boolValue(kScrobbleSetting).value_or(false); });
}

void LastFmAcc::setScrobble(bool value) {
    tryWrite("storing the scrobbling switch", [&] { settings().setBool(kScrobbleSetting, value); });
    notify(QStringLiteral("scrobble"), &LastFmAcc::scrobbleChanged);
}

void LastFmAcc::UserDataLocalClear() {
    // An empty key removes the vault entry, while the empty name is stored as a text. With the key
    // first, listeners to the later signals already find no key.
    setKey(QString());
    setName(QString());
    setScrobble(false);
}

} // namespace SDK
