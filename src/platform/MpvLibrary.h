#pragma once

#include <mpv/client.h>

namespace platform {

// libmpv, opened on first use rather than linked: the media engine pulls in a couple of
// hundred libraries, and linking them made every start pay for loading and relocating
// them before the window could show. The application opens it when the first player is
// made; a missing library ends the process with a message, as a failed player start
// does.
struct MpvLibrary {
    decltype(&::mpv_create) create;
    decltype(&::mpv_initialize) initialize;
    decltype(&::mpv_terminate_destroy) terminate_destroy;
    decltype(&::mpv_set_option_string) set_option_string;
    decltype(&::mpv_observe_property) observe_property;
    decltype(&::mpv_command) command;
    decltype(&::mpv_command_async) command_async;
    decltype(&::mpv_command_ret) command_ret;
    decltype(&::mpv_free_node_contents) free_node_contents;
    decltype(&::mpv_get_property) get_property;
    decltype(&::mpv_set_property_async) set_property_async;
    decltype(&::mpv_set_wakeup_callback) set_wakeup_callback;
    decltype(&::mpv_wait_event) wait_event;

    static const MpvLibrary& get();
};

} // namespace platform
