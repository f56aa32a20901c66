#include "LastFmAcc.h"

#include "StoredSecret.h"
#include "platform/ApplicationData.h"

#include <QMetaMethod>

namespace SDK {
namespace {

const QString kNameSetting = QStringLiteral("last_name");
const QString kSigSetting = QStringLiteral("api_sig");

KeptSecret& sessionKeySecret() {
    static KeptSecret secret(QStringLiteral("lastfm_session_key"), QStringLiteral("last_key"));
    return secret;
}

platform::LocalSettings& settings() {
    return platform::ApplicationData::Current().LocalSettingsContainer();
}

} // namespace

LastFmAcc::LastFmAcc(QObject* parent)
    : QObject(parent) {}

void LastFmAcc::notify(const QString& name, void (LastFmAcc::*signal)()) {
    emit(this->*signal)();
    if (isSignalConnected(QMetaMethod::fromSignal(&LastFmAcc::PropertyChanged)))
        emit PropertyChanged(name);
}

QString LastFmAcc::name() const {
    return settings().textValue(kNameSetting).value_or(QString());
}

void LastFmAcc::setName(const QString& value) {
    settings().setText(kNameSetting, value);
    notify(QStringLiteral("name"), &LastFmAcc::nameChanged);
}

void LastFmAcc::LoadKey() {
    sessionKeySecret().load();
}

QString LastFmAcc::key() const {
    return sessionKeySecret().value().value_or(QString());
}

void LastFmAcc::setKey(const QString& value) {
    sessionKeySecret().write(value);
    notify(QStringLiteral("key"), &LastFmAcc::keyChanged);
}

QString LastFmAcc::sig() const {
    return settings().textValue(kSigSetting).value_or(QString());
}

void LastFmAcc::setSig(const QString& value) {
    settings().setText(kSigSetting, value);
    notify(QStringLiteral("sig"), &LastFmAcc::sigChanged);
}

bool LastFmAcc::scrobble() const {
    return settings().boolValue(kScrobbleSetting).value_or(false);
}

void LastFmAcc::setScrobble(bool value) {
    settings().setBool(kScrobbleSetting, value);
    notify(QStringLiteral("scrobble"), &LastFmAcc::scrobbleChanged);
}

void LastFmAcc::UserDataLocalClear() {
    setKey(QString());
    setName(QString());
    setScrobble(false);
}

} // namespace SDK
