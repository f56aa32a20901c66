#pragma once

#include <QByteArray>
#include <QString>
#include <httplib.h>
#include <map>

namespace test {

// One plain HTTP exchange, read as far as the server sends it.
struct Fetched {
    bool complete = false; // false: the transfer broke off
    int status = 0;
    httplib::Headers headers;
    QByteArray body;

    bool hasHeader(const char* name) const { return headers.find(name) != headers.end(); }
    // A missing header and an empty one both read as empty; hasHeader tells them apart.
    QByteArray header(const char* name) const {
        const auto it = headers.find(name);
        return it == headers.end() ? QByteArray() : QByteArray::fromStdString(it->second);
    }
};

inline Fetched Fetch(int port, const QString& target, const httplib::Headers& headers = {}) {
    httplib::Client client("127.0.0.1", port);
    Fetched fetched;
    const auto result = client.Get(
        target.toStdString(), headers,
        [&](const httplib::Response& response) {
            // Taken before the body arrives, so status and headers survive a transfer that breaks
            // off.
            fetched.status = response.status;
            fetched.headers = response.headers;
            return true;
        },
        [&](const char* data, size_t length) {
            fetched.body.append(data, qsizetype(length));
            return true;
        });
    fetched.complete = bool(result);
    return fetched;
}

inline Fetched PostForm(int port, const QString& target, const QByteArray& form) {
    httplib::Client client("127.0.0.1", port);
    Fetched fetched;
    const auto result =
        client.Post(target.toStdString(), form.toStdString(), "application/x-www-form-urlencoded");
    fetched.complete = bool(result);
    // Without a result nothing is filled in: status stays 0 and the body empty.
    if (result) {
        fetched.status = result->status;
        fetched.headers = result->headers;
        fetched.body = QByteArray::fromStdString(result->body);
    }
    return fetched;
}

} // namespace test
