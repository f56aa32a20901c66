#pragma once

#include "platform/PasswordVault.h"

namespace test {

// The desktop's keyring as the tests see it: entries in memory that count as kept
// beyond the run (a write answers true), so that an account saved in one part of a
// test is found by the next load, as in a new start of the program.
class KeyringInMemory : public platform::MemoryPasswordVault {
public:
    QFuture<bool> Add(const QString& resource, const QString& userName, const QString& password) override {
        return MemoryPasswordVault::Add(resource, userName, password).then([](bool) { return true; });
    }
};

} // namespace test
