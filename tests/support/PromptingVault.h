#pragma once

#include "platform/PasswordVault.h"

#include <QPromise>
#include <functional>
#include <memory>
#include <vector>

namespace test {

// A credential store that answers only when the test says, as a locked keyring does
// once the person has answered its unlock prompt. Requests are kept in order and
// answered together: opened (they act on the entries held in memory) or dismissed
// (reads find nothing, writes are not lasting and change nothing).
class PromptingVault : public platform::PasswordVault {
public:
    QFuture<std::optional<QString>> Retrieve(const QString& resource, const QString& userName) override {
        return defer<std::optional<QString>>(
            [=, this] { return m_entries.value(resource, userName); }, std::nullopt);
    }
    QFuture<bool> Add(const QString& resource, const QString& userName, const QString& password) override {
        return defer<bool>([=, this] { return m_entries.insert(resource, userName, password), true; }, false);
    }
    QFuture<void> Remove(const QString& resource, const QString& userName) override {
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        m_waiting.push_back([=, this](bool opened) {
            if (opened)
                m_entries.remove(resource, userName);
            promise->finish();
        });
        return promise->future();
    }

    // An entry as an earlier run left it.
    void store(const QString& resource, const QString& userName, const QString& password) {
        m_entries.insert(resource, userName, password);
    }
    std::optional<QString> stored(const QString& resource, const QString& userName) const {
        return m_entries.value(resource, userName);
    }
    int waiting() const { return static_cast<int>(m_waiting.size()); }

    // Answers every waiting request, in order.
    void answer(bool opened) {
        auto waiting = std::exchange(m_waiting, {});
        for (auto& request : waiting)
            request(opened);
    }

private:
    template <typename T, typename Act> QFuture<T> defer(Act act, T dismissed) {
        auto promise = std::make_shared<QPromise<T>>();
        promise->start();
        m_waiting.push_back([promise, act, dismissed](bool opened) {
            promise->addResult(opened ? act() : dismissed);
            promise->finish();
        });
        return promise->future();
    }

    platform::MemoryEntries m_entries;
    std::vector<std::function<void(bool)>> m_waiting;
};

} // namespace test
