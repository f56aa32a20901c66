// ormelo-sandbox: serves the stand-in service on loopback until SIGINT or SIGTERM.
#include "Sandbox.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <pthread.h>
#include <string>

namespace {

void usage() {
    std::fprintf(stderr, "usage: ormelo-sandbox [--port N] [--config PATH]\n"
                         "  --port N       port on 127.0.0.1 (default 0: a free one)\n"
                         "  --config PATH  where to write the client configuration (default: the\n"
                         "                 client's own lookup: $ZANDOLE_CONFIG, then\n"
                         "                 ~/.config/zandole/zandole.conf)\n");
}

} // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    long port = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--port" && i + 1 < argc) {
            char* end = nullptr;
            port = std::strtol(argv[++i], &end, 10);
            // strtol stops at the first character it cannot use, so "80x" leaves end at the x and
            // is rejected. The range check keeps the cast to quint16 below lossless; a number too
            // large for long comes back as LONG_MAX and fails it too.
            if (*end != '\0' || port < 0 || port > 65535) {
                usage();
                return 2;
            }
        } else if (argument == "--config" && i + 1 < argc) {
            arguments << "--config" << QString::fromLocal8Bit(argv[++i]);
        } else {
            usage();
            // An option given last without its value also lands here and exits with 2.
            return argument == "--help" || argument == "-h" ? 0 : 2;
        }
    }

    // Block the stop signals in every thread; the main thread waits for them below.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // This must come before the Sandbox is constructed: its server threads inherit the mask, and a
    // signal delivered to a thread that does not block it would end the process without any
    // cleanup.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        sandbox::Sandbox service(sandbox::Sandbox::Options{.port = quint16(port), .nameSuffix = {}});
        const QString configPath = platform::Configuration::LocatePath(arguments);
        // The configuration holds the server's address, which for port 0 is known only once the
        // constructor has bound one.
        service.writeConfiguration(configPath);
        std::printf("ormelo-sandbox listening on %s\n", qPrintable(service.baseUrl()));
        std::printf("client configuration written to %s\n", qPrintable(configPath));
        std::printf("sign in as %s, %s, %s or %s with the password %s\n", sandbox::logins::kUser,
                    sandbox::logins::kCaptcha, sandbox::logins::kValidation,
                    sandbox::logins::kRefused, sandbox::logins::kPassword);
        // Output to a pipe or file is buffered in full, so without the flush a script waiting for
        // the address would see nothing while the sandbox runs.
        std::fflush(stdout);
        int received = 0;
        // Taking the signal here lets the block end normally, so the destructor of service runs.
        sigwait(&stopSignals, &received);
        std::printf("ormelo-sandbox stopping\n");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "ormelo-sandbox: %s\n", error.what());
        return 1;
    }
    return 0;
}
