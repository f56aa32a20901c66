#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace test {

// How the server hands out one file.
struct ServedFile {
    QByteArray body;
    int status = 200;          // anything but 200 answers with that status and a short text
    bool sendLength = true;    // false: no Content-Length, the end of the connection ends it
    bool honourRange = true;   // false: a Range request gets the whole file with 200
    qint64 bytesPerSecond = 0; // 0: as fast as the socket goes
    qint64 dropAt = -1;        // closes the connection once this offset is sent (once)
    qint64 holdAt = -1;        // stops at this offset until release() (once)
    qint64 announcedSize = -1; // >= 0: the headers give this size, and all of the body is sent
    QByteArray etag;
};

// A loopback HTTP/1.1 file server on a free port that speaks just enough for transfers:
// GET, single open-ended ranges ("bytes=N-"), throttling, held and dropped connections.
class RangeServer {
public:
    RangeServer();
    ~RangeServer();

    QString url(const QByteArray& path) const;
    void serve(const QByteArray& path, ServedFile file);
    void release(const QByteArray& path);

    // The Range header of each request for `path`, in order ("" for none).
    QList<QByteArray> ranges(const QByteArray& path) const;

private:
    void acceptLoop();
    void handle(int client);
    bool sendAll(int client, const char* data, qint64 size);
    void closeClient(int client);

    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_acceptor;
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    QHash<QByteArray, ServedFile> m_files;
    QHash<QByteArray, QList<QByteArray>> m_ranges;
    std::vector<std::thread> m_connections;
    std::vector<int> m_clients;
};

} // namespace test
