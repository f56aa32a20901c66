/*
 * Logs that a step failed, with the readable type name of the exception being handled.
 */
#include "Logging.h"

#include <cxxabi.h>
#include <exception>
#include <memory>
#include <typeinfo>

Q_LOGGING_CATEGORY(lcPlatform, "zandole.platform")

namespace platform {
namespace {

QByteArray demangled(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle allocates with malloc, so the name must be released with free.
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? QByteArray(name.get()) : QByteArray(type.name());
}

} // namespace

void logSwallowedException(const QLoggingCategory& category, const char* step) {
    QByteArray what = "an unknown exception";
    if (const std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            // Through the reference, typeid gives the thrown type, such as std::out_of_range.
            // Exceptions not derived from std::exception keep the "unknown" text.
            what = demangled(typeid(e));
        } catch (...) {
        }
    }
    qCWarning(category, "%s failed: %s", step, what.constData());
}

} // namespace platform
