// libcurl, opened on first use rather than linked. Linked, curl and its TLS, LDAP, SSH
// and RTMP libraries were loaded, relocated and initialised before main(), on every
// start, although the sign-in form makes no request. This file defines the curl
// functions the program calls, each forwarding to the library's own, which is opened
// (thread-safely, once) by the first of them; the callers include <curl/curl.h> and call
// curl as usual. When the library cannot be opened, the first call says so once on
// stderr, and the calls fail as curl's own do when it cannot work: no handle, no list, an
// error code.
//
// The variadic setters and getters pass on their one argument by the type the option's
// number names (curl numbers each option within the range of its argument's type).
// A curl function the program starts to call gets its forwarder here.

#include "CurlLibrary.h"

// The type-checking macros of curl.h would rename the definitions below.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <QThreadPool>
#include <cstdarg>
#include <cstdio>
#include <dlfcn.h>

namespace {

struct CurlFunctions {
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_perform) easy_perform = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_slist_append) slist_append = nullptr;
    decltype(&::curl_slist_free_all) slist_free_all = nullptr;
    bool loaded = false;
};

template <typename Function>
bool resolve(void* library, Function& function, const char* name) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

CurlFunctions openLibrary() {
    CurlFunctions curl;
    void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "zandole: libcurl cannot be loaded (%s); no request can be made\n", dlerror());
        return curl;
    }
    curl.loaded = resolve(library, curl.global_init, "curl_global_init") &&
                  resolve(library, curl.easy_init, "curl_easy_init") &&
                  resolve(library, curl.easy_cleanup, "curl_easy_cleanup") &&
                  resolve(library, curl.easy_setopt, "curl_easy_setopt") &&
                  resolve(library, curl.easy_getinfo, "curl_easy_getinfo") &&
                  resolve(library, curl.easy_perform, "curl_easy_perform") &&
                  resolve(library, curl.easy_strerror, "curl_easy_strerror") &&
                  resolve(library, curl.slist_append, "curl_slist_append") &&
                  resolve(library, curl.slist_free_all, "curl_slist_free_all");
    if (!curl.loaded)
        std::fprintf(stderr, "zandole: the libcurl found lacks a function this program calls; no request can be made\n");
    return curl;
}

const CurlFunctions& library() {
    static const CurlFunctions functions = openLibrary(); // once, thread-safe
    return functions;
}

} // namespace

void platform::curl::OpenInBackground() {
    QThreadPool::globalInstance()->start([] { library(); });
}

extern "C" {

CURLcode curl_global_init(long flags) {
    return library().loaded ? library().global_init(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init(void) {
    return library().loaded ? library().easy_init() : nullptr;
}

void curl_easy_cleanup(CURL* handle) {
    if (handle && library().loaded)
        library().easy_cleanup(handle);
}

// The two variadic functions keep curl's own prototypes, whose last named parameter is
// an enum; clang warns that an enum might be promoted before the "...", which cannot
// happen to these two (their values fit an int, the type they are passed as).
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wvarargs"
#endif

CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
    if (!library().loaded)
        return CURLE_FAILED_INIT;
    va_list arguments;
    va_start(arguments, option);
    CURLcode result;
    if (option < CURLOPTTYPE_OBJECTPOINT)
        result = library().easy_setopt(handle, option, va_arg(arguments, long));
    else if (option < CURLOPTTYPE_FUNCTIONPOINT)
        result = library().easy_setopt(handle, option, va_arg(arguments, void*));
    else if (option < CURLOPTTYPE_OFF_T)
        result = library().easy_setopt(handle, option, va_arg(arguments, void (*)()));
    else if (option < CURLOPTTYPE_BLOB)
        result = library().easy_setopt(handle, option, va_arg(arguments, curl_off_t));
    else
        result = library().easy_setopt(handle, option, va_arg(arguments, curl_blob*));
    va_end(arguments);
    return result;
}

CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
    if (!library().loaded)
        return CURLE_FAILED_INIT;
    // Every piece of information is written through a pointer.
    va_list arguments;
    va_start(arguments, info);
    const CURLcode result = library().easy_getinfo(handle, info, va_arg(arguments, void*));
    va_end(arguments);
    return result;
}

#if defined(__clang__)
#pragma clang diagnostic pop
#endif

CURLcode curl_easy_perform(CURL* handle) {
    return library().loaded ? library().easy_perform(handle) : CURLE_FAILED_INIT;
}

const char* curl_easy_strerror(CURLcode code) {
    return library().loaded ? library().easy_strerror(code) : "libcurl is not available";
}

curl_slist* curl_slist_append(curl_slist* list, const char* text) {
    return library().loaded ? library().slist_append(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist* list) {
    if (list && library().loaded)
        library().slist_free_all(list);
}

} // extern "C"
