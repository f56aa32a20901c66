/*
 * Serves byte arrays over loopback HTTP with one thread per connection, so that a test can shape
 * how a transfer goes. serve() stores a file record under its request target, and handle() works
 * from its own copy of that record, except for the hold offset, which it reads afresh before each
 * chunk. m_mutex guards the files, the logged ranges and the client sockets; m_released wakes
 * connections that wait at a hold. Destruction has to wake blocked threads before joining them.
 */
#include "RangeServer.h"

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace test {

RangeServer::RangeServer() {
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(m_listener, 64);
    // Port 0 in the zeroed address lets the system pick a free port, which has to be read back
    // from the bound socket.
    socklen_t length = sizeof address;
    ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_acceptor = std::thread([this] { acceptLoop(); });
}

RangeServer::~RangeServer() {
    // Set before the lock is taken: a connection testing its hold condition has the mutex, so it
    // either sees the flag or is already waiting when notify_all comes.
    m_stopping = true;
    {
        std::lock_guard lock(m_mutex);
        for (int client : m_clients)
            ::shutdown(client, SHUT_RDWR);
    }
    m_released.notify_all();
    // The acceptor goes first, because it appends to m_connections; after that the list no longer
    // changes.
    m_acceptor.join();
    for (std::thread& connection : m_connections)
        connection.join();
    ::close(m_listener);
}

QString RangeServer::url(const QByteArray& path) const {
    // The path is put in last, so its percent signs are not taken for placeholders, as the %20 of
    // "/long.mp3?a=%7E%20b" would be if the path went in first.
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(QString::fromLatin1(path));
}

void RangeServer::serve(const QByteArray& path, ServedFile file) {
    std::lock_guard lock(m_mutex);
    m_files.insert(path, std::move(file));
}

void RangeServer::release(const QByteArray& path) {
    {
        std::lock_guard lock(m_mutex);
        m_files[path].holdAt = -1;
    }
    m_released.notify_all();
}

QList<QByteArray> RangeServer::ranges(const QByteArray& path) const {
    std::lock_guard lock(m_mutex);
    return m_ranges.value(path);
}

void RangeServer::acceptLoop() {
    while (!m_stopping) {
        pollfd waiting{m_listener, POLLIN, 0};
        // Wakes every 50 ms, so the loop notices m_stopping without a new connection.
        if (::poll(&waiting, 1, 50) <= 0)
            continue;
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        std::lock_guard lock(m_mutex);
        m_clients.push_back(client);
        m_connections.emplace_back([this, client] { handle(client); });
    }
}

bool RangeServer::sendAll(int client, const char* data, qint64 size) {
    while (size > 0) {
        // A client that has gone gives an error here, where SIGPIPE would end the test process.
        const ssize_t sent = ::send(client, data, static_cast<size_t>(size), MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= sent;
    }
    return true;
}

void RangeServer::handle(int client) {
    QByteArray request;
    char buffer[4096];
    while (!request.contains("\r\n\r\n") && request.size() < 65536) {
        const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        request.append(buffer, got);
    }
    const QList<QByteArray> lines = request.left(request.indexOf("\r\n\r\n")).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    const QByteArray path = requestLine.value(1);
    QByteArray range;
    for (const QByteArray& line : lines.mid(1)) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "range")
            range = line.mid(colon + 1).trimmed();
    }

    ServedFile file;
    bool known = false;
    {
        std::lock_guard lock(m_mutex);
        // Logged for unserved paths too, with an empty entry for a request without the header, so
        // the list length also counts the requests.
        m_ranges[path].append(range);
        known = m_files.contains(path);
        if (known) {
            file = m_files.value(path);
            // A drop happens once: the next request for the file gets all of it.
            m_files[path].dropAt = -1;
        }
    }

    const qint64 size = file.body.size();
    // announced goes into the headers while size bounds the sending loop, so a reply can carry
    // more than it promises.
    const qint64 announced = file.announcedSize >= 0 ? file.announcedSize : size;
    qint64 first = 0;
    QByteArray head;
    if (!known || file.status != 200) {
        const QByteArray text = "not served";
        head = "HTTP/1.1 " + QByteArray::number(known ? file.status : 404) +
               " Failed\r\nContent-Length: " + QByteArray::number(text.size()) +
               "\r\nConnection: close\r\n\r\n" + text;
        sendAll(client, head.constData(), head.size());
        closeClient(client);
        return;
    }
    if (file.honourRange && range.startsWith("bytes=") && range.endsWith('-')) {
        // For "bytes=400000-", 13 characters, mid(6, 6) leaves "400000".
        first = range.mid(6, range.size() - 7).toLongLong();
        if (first >= size) {
            head = "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" +
                   QByteArray::number(size) + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            sendAll(client, head.constData(), head.size());
            closeClient(client);
            return;
        }
        head = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + QByteArray::number(first) +
               '-' + QByteArray::number(announced - 1) + '/' + QByteArray::number(announced) +
               "\r\n";
    } else {
        head = "HTTP/1.1 200 OK\r\n";
    }
    if (file.sendLength)
        head += "Content-Length: " + QByteArray::number(announced - first) + "\r\n";
    if (!file.etag.isEmpty())
        head += "ETag: " + file.etag + "\r\n";
    head += "Content-Type: audio/mpeg\r\nConnection: close\r\n\r\n";
    if (!sendAll(client, head.constData(), head.size())) {
        closeClient(client);
        return;
    }

    const auto started = std::chrono::steady_clock::now();
    const qint64 chunk = file.bytesPerSecond > 0 ? 16 * 1024 : 256 * 1024;
    qint64 offset = first;
    while (offset < size && !m_stopping) {
        qint64 end = std::min(size, offset + chunk);
        if (file.dropAt >= 0 && file.dropAt > offset)
            end = std::min(end, file.dropAt);
        qint64 hold = -1;
        {
            std::lock_guard lock(m_mutex);
            hold = m_files.value(path).holdAt;
        }
        // A hold at or before the starting offset has no effect: a request resumed at 1000 runs
        // past a hold at 1000.
        if (hold > offset)
            end = std::min(end, hold);
        if (!sendAll(client, file.body.constData() + offset, end - offset))
            break;
        offset = end;
        if (file.dropAt >= 0 && offset >= file.dropAt)
            break;
        if (offset == hold) {
            std::unique_lock lock(m_mutex);
            m_released.wait(lock, [&] { return m_stopping || m_files.value(path).holdAt != hold; });
        }
        if (file.bytesPerSecond > 0) {
            // Measured from the start and from the first byte sent, so delays do not add up and a
            // resumed part owes no time for skipped bytes: 500000 bytes at 1000000 per second are
            // due after 0.5 s.
            const auto due = started + std::chrono::microseconds((offset - first) * 1000000 /
                                                                 file.bytesPerSecond);
            std::this_thread::sleep_until(due);
        }
    }
    ::shutdown(client, SHUT_RDWR);
    closeClient(client);
}

void RangeServer::closeClient(int client) {
    std::lock_guard lock(m_mutex);
    // Erased and closed under one lock, so the destructor cannot shut down a descriptor number
    // that has been closed and given out again.
    std::erase(m_clients, client);
    ::close(client);
}

} // namespace test
