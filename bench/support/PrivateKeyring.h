#pragma once

// Application benchmarks start the application with an account stored, whose token goes
// to the Secret Service: on a desktop that would be the user's own keyring, which may
// prompt. A benchmark calls this first thing in main: it runs itself again inside a
// private D-Bus session with an unlocked keyring of its own (the tests' script, which
// ends the session and the keyring with the benchmark), and returns only there.
#include <QByteArray>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

#ifndef ZANDOLE_KEYRING_SCRIPT
#error "ZANDOLE_KEYRING_SCRIPT must name the script that starts the private keyring"
#endif

namespace bench {

inline void runInPrivateKeyring(int argc, char* argv[]) {
    static const char* const marker = "ZANDOLE_BENCH_PRIVATE_KEYRING";
    if (std::getenv(marker))
        return;
    ::setenv(marker, "1", 1);
    std::vector<char*> arguments{const_cast<char*>("bash"), const_cast<char*>(ZANDOLE_KEYRING_SCRIPT)};
    for (int i = 0; i < argc; ++i)
        arguments.push_back(argv[i]);
    arguments.push_back(nullptr);
    ::execvp("bash", arguments.data());
    std::perror("bench: cannot start the private keyring");
    std::exit(1);
}

} // namespace bench
