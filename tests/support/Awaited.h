#pragma once

#include <QFuture>
#include <QTest>
#include <chrono>
#include <optional>

namespace test {

// Runs the event loop until `future` has finished (at most `limit`) and gives its
// result; absent when it did not finish in time.
template <typename T>
std::optional<T> awaited(QFuture<T> future, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, static_cast<int>(limit.count())))
        return std::nullopt;
    if (future.isCanceled() || future.resultCount() == 0)
        return std::nullopt;
    return future.result();
}

// The same for a future without a value: true once it has finished.
inline bool finished(QFuture<void> future, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    return QTest::qWaitFor([&] { return future.isFinished(); }, static_cast<int>(limit.count()));
}

} // namespace test
