#include "BoundedNetworkAccess.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace Zandole {

BoundedNetworkAccess::BoundedNetworkAccess(QObject* parent, qint64 maxReplyBytes,
                                           std::chrono::milliseconds totalLimit)
    : QNetworkAccessManager(parent)
    , m_maxReplyBytes(maxReplyBytes)
    , m_totalLimit(totalLimit) {
    setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

QNetworkReply* BoundedNetworkAccess::createRequest(Operation op, const QNetworkRequest& request,
                                                   QIODevice* outgoingData) {
    QNetworkRequest bounded(request);
    bounded.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = QNetworkAccessManager::createRequest(op, bounded, outgoingData);
    const qint64 limit = m_maxReplyBytes;
    // An announced length past the limit, or more bytes than it received, ends the reply
    // as an error, which the view shows as its placeholder.
    const auto tooLarge = [reply, limit](qint64 received) {
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        return received > limit || (announced.isValid() && announced.toLongLong() > limit);
    };
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, tooLarge] {
        if (tooLarge(0))
            reply->abort();
    });
    connect(reply, &QNetworkReply::downloadProgress, reply,
            [reply, tooLarge](qint64 received, qint64) {
                if (tooLarge(received))
                    reply->abort();
            });
    // The manager's own transfer time-out counts only a stall; this one counts the whole
    // reply, so a server that sends a byte now and then cannot hold a loader for ever.
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, reply, &QNetworkReply::abort);
    connect(reply, &QNetworkReply::finished, timer, &QTimer::stop);
    timer->start(m_totalLimit);
    return reply;
}

QNetworkAccessManager* BoundedNetworkAccessFactory::create(QObject* parent) {
    return new BoundedNetworkAccess(parent);
}

void BoundedNetworkAccessFactory::InstallOn(QQmlEngine& engine) {
    static BoundedNetworkAccessFactory factory;
    engine.setNetworkAccessManagerFactory(&factory);
}

} // namespace Zandole
