/*
 * Loads libmpv at run time and fills a table of its functions, which callers reach through get().
 * A missing library or function ends the process through qFatal, so a table that is returned has
 * no null entry.
 */
#include "MpvLibrary.h"

#include <QtGlobal>
#include <dlfcn.h>

namespace platform {
namespace {

// The pointer type is deduced from the field, but nothing checks that `name` belongs to that
// field; the two must be kept matching by hand.
template <typename Function>
void resolve(void* library, Function& function, const char* name) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (!function)
        qFatal("the media engine lacks %s", name);
}

MpvLibrary load() {
    // RTLD_NOW makes unresolved symbols fail here rather than in a later call. The handle is not
    // closed, because the pointers in the table need the library to stay loaded.
    void* library = dlopen("libmpv.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        library = dlopen("libmpv.so", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        qFatal("the media engine (libmpv) cannot be loaded: %s", dlerror());
    MpvLibrary mpv{};
    resolve(library, mpv.create, "mpv_create");
    resolve(library, mpv.initialize, "mpv_initialize");
    resolve(library, mpv.terminate_destroy, "mpv_terminate_destroy");
    resolve(library, mpv.set_option_string, "mpv_set_option_string");
    resolve(library, mpv.observe_property, "mpv_observe_property");
    resolve(library, mpv.command, "mpv_command");
    resolve(library, mpv.command_async, "mpv_command_async");
    resolve(library, mpv.command_ret, "mpv_command_ret");
    resolve(library, mpv.free_node_contents, "mpv_free_node_contents");
    resolve(library, mpv.get_property, "mpv_get_property");
    resolve(library, mpv.set_property_async, "mpv_set_property_async");
    resolve(library, mpv.set_wakeup_callback, "mpv_set_wakeup_callback");
    resolve(library, mpv.wait_event, "mpv_wait_event");
    return mpv;
}

} // namespace

const MpvLibrary& MpvLibrary::get() {
    static const MpvLibrary library = load(); // opened once, thread-safe
    return library;
}

} // namespace platform
