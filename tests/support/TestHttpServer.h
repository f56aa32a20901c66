#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace test {

// One request as the server received it.
struct RecordedRequest {
    QByteArray method;
    QByteArray path;
    QByteArray rawQuery; // the query exactly as sent, without '?'
    QByteArray body;
    QByteArray contentType;
    QList<QByteArray> headerNames; // lower case, in no particular order
};

struct ScriptedReply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "text/xml; charset=utf-8";
    // Further headers (a redirect's Location, say).
    QList<std::pair<QByteArray, QByteArray>> headers = {};

    // A body sent in pieces, `piece` `count` times with `pause` before each, in place of
    // `body`: a reply that dribbles, or one too long to hold. Chunked, without a length,
    // unless `announced` gives the Content-Length to send (the connection closes when
    // the pieces run out). The pieces stop when the client hangs up.
    struct Pieces {
        QByteArray piece;
        int count = 0;
        std::chrono::milliseconds pause{0};
        qint64 announced = -1;
    };
    std::optional<Pieces> pieces = std::nullopt;
};

// A loopback HTTP server on a free port that records every request and answers each
// with a reply chosen by a handler (or a fixed reply).
class TestHttpServer {
public:
    using Handler = std::function<ScriptedReply(const RecordedRequest&)>;

    TestHttpServer();
    ~TestHttpServer();

    int port() const { return m_port; }
    // "http://127.0.0.1:PORT"
    QString baseUrl() const;

    void setReply(ScriptedReply reply);
    void setHandler(Handler handler);

    std::vector<RecordedRequest> requests() const;
    RecordedRequest lastRequest() const;
    void clearRequests();

private:
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    mutable std::mutex m_mutex;
    Handler m_handler;
    std::vector<RecordedRequest> m_requests;
};

} // namespace test
