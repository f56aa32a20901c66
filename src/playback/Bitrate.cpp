#include "Bitrate.h"

#include "platform/HttpFile.h"

#include <QtConcurrent/QtConcurrentRun>
#include <cmath>

namespace Zandole::Helpers {
namespace {

// Rounds to the nearest whole number, a half to the even neighbour, whatever the
// floating-point environment's rounding mode.
double roundHalfToEven(double value) {
    if (!std::isfinite(value))
        return value;
    const double lower = std::floor(value);
    const double fraction = value - lower;
    if (fraction > 0.5)
        return lower + 1.0;
    if (fraction < 0.5)
        return lower;
    return std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
}

} // namespace

double Bitrate::Calc(qint64 length, double duration) {
    const qint64 kibibits = length / 128;
    const double sixteenths = static_cast<double>(kibibits) / duration * 0.0625;
    return roundHalfToEven(sixteenths) * 16.0;
}

QFuture<std::optional<qint64>> Bitrate::ProbeLength(const QString& url) {
    return QtConcurrent::run([url] { return platform::HttpFile::ContentLength(url); });
}

} // namespace Zandole::Helpers
