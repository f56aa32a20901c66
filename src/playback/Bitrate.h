#pragma once

#include <QFuture>
#include <QString>
#include <optional>

namespace Zandole::Helpers {

class Bitrate {
public:
    // kb/s of `length` bytes over `duration` seconds, as a multiple of 16: the
    // kibibits per second divided by 16, rounded half to even, times 16.
    static double Calc(qint64 length, double duration);

    // On a worker: the body length that a GET of `url` announces in its headers (the
    // body is not read); -1 when the reply gives none, absent when the request failed.
    static QFuture<std::optional<qint64>> ProbeLength(const QString& url);
};

} // namespace Zandole::Helpers
