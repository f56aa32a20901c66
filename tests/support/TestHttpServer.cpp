/*
 * Answers HTTP requests on the loopback address from a background thread and keeps a copy of each
 * one for the test to read. One function serves GET and POST on whatever path: it records the
 * request, asks the current handler for a reply, then sends that whole or in pieces. The handler
 * and the request list are shared between server threads and the test, so both are reached under
 * m_mutex once the thread runs.
 */
#include "TestHttpServer.h"

#include <httplib.h>

namespace test {

TestHttpServer::TestHttpServer()
    : m_server(std::make_unique<httplib::Server>()) {
    m_handler = [](const RecordedRequest&) { return ScriptedReply{}; };
    auto serve = [this](const httplib::Request& req, httplib::Response& res) {
        RecordedRequest recorded;
        recorded.method = QByteArray::fromStdString(req.method);
        recorded.path = QByteArray::fromStdString(req.path);
        const auto mark = req.target.find('?');
        if (mark != std::string::npos)
            recorded.rawQuery = QByteArray::fromStdString(req.target.substr(mark + 1));
        recorded.body = QByteArray::fromStdString(req.body);
        recorded.contentType = QByteArray::fromStdString(req.get_header_value("Content-Type"));
        for (const auto& header : req.headers)
            recorded.headerNames.append(QByteArray::fromStdString(header.first).toLower());
        Handler handler;
        {
            // The lock covers the recording and the copy of the handler, not the handler's run, so
            // a handler may itself call requests() or setHandler() without deadlock, and a slow
            // one holds up nobody else.
            std::lock_guard lock(m_mutex);
            m_requests.push_back(recorded);
            handler = m_handler;
        }
        const ScriptedReply reply = handler(recorded);
        res.status = reply.status;
        for (const auto& [name, value] : reply.headers)
            res.set_header(name.toStdString(), value.toStdString());
        if (!reply.pieces) {
            res.set_content(reply.body.toStdString(), reply.contentType.toStdString());
            return;
        }
        // Shared through a pointer because the lambdas are copied into httplib; each copy has to
        // advance the same count.
        auto sent = std::make_shared<int>(0);
        auto sendPiece = [this, pieces = *reply.pieces, sent](httplib::DataSink& sink) {
            if (*sent >= pieces.count || m_stopping)
                return false;
            std::this_thread::sleep_for(pieces.pause);
            ++*sent;
            return !m_stopping &&
                   sink.write(pieces.piece.constData(), static_cast<size_t>(pieces.piece.size()));
        };
        if (reply.pieces->announced >= 0) {
            res.set_content_provider(
                static_cast<size_t>(reply.pieces->announced), reply.contentType.toStdString(),
                [sendPiece](size_t, size_t, httplib::DataSink& sink) { return sendPiece(sink); });
            return;
        }
        res.set_chunked_content_provider(
            reply.contentType.toStdString(),
            [sendPiece, count = reply.pieces->count, sent](size_t, httplib::DataSink& sink) {
                // With count 3, the calls that find 0, 1 and 2 send a piece, and the one that
                // finds 3 ends the chunked body properly; returning false there would break the
                // connection off instead.
                if (*sent >= count) {
                    sink.done();
                    return true;
                }
                return sendPiece(sink);
            });
    };
    m_server->Get(".*", serve);
    m_server->Post(".*", serve);
    m_port = m_server->bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    while (!m_server->is_running())
        std::this_thread::yield();
}

TestHttpServer::~TestHttpServer() {
    // Set before the join, so that a reply in pieces gives up after its current pause.
    m_stopping = true;
    m_server->stop();
    m_thread.join();
}

QString TestHttpServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

void TestHttpServer::setReply(ScriptedReply reply) {
    setHandler([reply](const RecordedRequest&) { return reply; });
}

void TestHttpServer::setHandler(Handler handler) {
    std::lock_guard lock(m_mutex);
    m_handler = std::move(handler);
}

std::vector<RecordedRequest> TestHttpServer::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

RecordedRequest TestHttpServer::lastRequest() const {
    std::lock_guard lock(m_mutex);
    return m_requests.empty() ? RecordedRequest{} : m_requests.back();
}

void TestHttpServer::clearRequests() {
    std::lock_guard lock(m_mutex);
    m_requests.clear();
}

} // namespace test
