#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace test {

// Points the application's folders and settings at a fresh temporary directory and
// installs an in-memory credential store, so every test case starts from nothing.
class TestEnvironment {
public:
    TestEnvironment();
    ~TestEnvironment();

    QString path() const { return m_dir.path(); }
    QString localFolder() const;
    QString musicFolder() const;
    QString settingsFile() const;

private:
    QTemporaryDir m_dir;
};

} // namespace test
