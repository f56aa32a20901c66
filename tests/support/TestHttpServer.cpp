/*
 * Runs an httplib server on its own thread and answers each GET or POST with what the current
 * handler returns. The server side logs the request and copies the handler under m_mutex; the test
 * side reads the log and swaps the handler under the same mutex. The constructor returns once the
 * server runs, and the destructor stops it and joins the thread.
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
        // The query is cut from the raw target, so it stays percent-encoded: "/a?x=%20" gives
        // "x=%20".
        const auto mark = req.target.find('?');
        if (mark != std::string::npos)
            recorded.rawQuery = QByteArray::fromStdString(req.target.substr(mark + 1));
        recorded.body = QByteArray::fromStdString(req.body);
        recorded.contentType = QByteArray::fromStdString(req.get_header_value("Content-Type"));
        for (const auto& header : req.headers)
            recorded.headerNames.append(QByteArray::fromStdString(header.first).toLower());
        Handler handler;
        {
            // The handler is copied here and called after the lock is released, so it may itself
            // call requests() or setReply() without deadlocking.
            std::lock_guard lock(m_mutex);
            m_requests.push_back(recorded);
            handler = m_handler;
        }
        const ScriptedReply reply = handler(recorded);
        res.status = reply.status;
        res.set_content(reply.body.toStdString(), reply.contentType.toStdString());
    };
    m_server->Get(".*", serve);
    m_server->Post(".*", serve);
    m_port = m_server->bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    while (!m_server->is_running())
        std::this_thread::yield();
}

TestHttpServer::~TestHttpServer() {
    // listen_after_bind() blocks its thread until stop(), so joining first would hang.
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
