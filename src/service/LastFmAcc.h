#pragma once

#include <QFuture>
#include <QObject>
#include <QString>

namespace SDK {

// The Last.fm account. It has no fields of its own: every property reads and writes
// its stored value, so all instances see the same account. Every assignment stores
// first and then notifies, also when the value is unchanged.
//
// The session key lives in the credential store, which may take long to answer (a
// locked keyring waits for the person). It is read once (LoadKey, which the launch's
// UserData::UserDataLocalLoad calls) and kept; setKey changes the kept key at once and
// writes through in the background. So `key` never waits on the store and is safe in
// the player's timer and in property bindings.
//
// No member throws (they are Qt-facing): a store that cannot be read gives the value
// of "nothing stored", one that cannot be written keeps what it held; either failure
// is logged under zandole.service, and a setter still notifies, so views read back
// what is really stored.
//
// The session key and the signature are secrets: C++ members only, never properties,
// so that no view and nothing that reads the QML scene can get at them.
class LastFmAcc : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(bool scrobble READ scrobble WRITE setScrobble NOTIFY scrobbleChanged)

public:
    explicit LastFmAcc(QObject* parent = nullptr);

    QString name() const;
    void setName(const QString& value);
    // Reads the session key from the credential store and keeps it; finishes when it
    // is kept.
    static QFuture<void> LoadKey();
    // The kept session key; empty while not signed in.
    QString key() const;
    void setKey(const QString& value);
    QString sig() const;
    void setSig(const QString& value);
    bool scrobble() const;
    void setScrobble(bool value);

    // The Last.fm sign-out: empties key, then name, and switches scrobbling off; sig stays.
    Q_INVOKABLE void UserDataLocalClear();

    static inline const QString kScrobbleSetting = QStringLiteral("scrobble");

signals:
    void PropertyChanged(const QString& name);
    void nameChanged();
    void keyChanged();
    void sigChanged();
    void scrobbleChanged();

private:
    void notify(const QString& name, void (LastFmAcc::*signal)());
};

} // namespace SDK
