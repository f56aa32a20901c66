#pragma once

#include <QNetworkAccessManager>
#include <QQmlEngine>
#include <QQmlNetworkAccessManagerFactory>
#include <chrono>

namespace Zandole {

// What the views load from the web themselves (photos, the captcha, album, track and
// artist art) goes through this manager: a reply is bounded in size and in time, and a
// redirect never leaves https for http, as every other request of the program is.
class BoundedNetworkAccess : public QNetworkAccessManager {
public:
    // A picture of the views is far below this; a reply past it is no picture at all.
    static constexpr qint64 MaxReplyBytes = 16 * 1024 * 1024;
    static constexpr std::chrono::milliseconds TotalLimit{60'000};

    explicit BoundedNetworkAccess(QObject* parent = nullptr, qint64 maxReplyBytes = MaxReplyBytes,
                                  std::chrono::milliseconds totalLimit = TotalLimit);

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request,
                                 QIODevice* outgoingData) override;

private:
    qint64 m_maxReplyBytes;
    std::chrono::milliseconds m_totalLimit;
};

// Gives the QML engine a BoundedNetworkAccess for each of its loader threads.
class BoundedNetworkAccessFactory : public QQmlNetworkAccessManagerFactory {
public:
    QNetworkAccessManager* create(QObject* parent) override;

    // Makes `engine` load through the bounded manager; one factory, made on first use,
    // serves every engine of the process and outlives them all.
    static void InstallOn(QQmlEngine& engine);
};

} // namespace Zandole
