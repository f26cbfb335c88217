// The libcurl functions the HTTP client calls, each handed on to libcurl's own, which is opened at
// the first call (platform/LazyLibrary.h). The program does not link libcurl: a function added to
// the client is added here too, or it fails to link.
#include "platform/LazyLibrary.h"

#include <curl/curl.h>

#include <cstdarg>

using vlk::platform::CallInto;

namespace {

// libcurl has kept this soname since 7.16.
vlk::platform::LazyLibrary& libcurl()
{
    static vlk::platform::LazyLibrary library { "libcurl.so.4" };
    return library;
}

} // namespace

extern "C" {

void curl_easy_cleanup(CURL* curl)
{
    CallInto<curl_easy_cleanup>(libcurl(), __func__, curl);
}

CURL* curl_easy_init(void)
{
    return CallInto<curl_easy_init>(libcurl(), __func__);
}

CURLcode curl_easy_perform(CURL* curl)
{
    return CallInto<curl_easy_perform>(libcurl(), __func__, curl);
}

const char* curl_easy_strerror(CURLcode code)
{
    return CallInto<curl_easy_strerror>(libcurl(), __func__, code);
}

CURLcode curl_global_init(long flags)
{
    return CallInto<curl_global_init>(libcurl(), __func__, flags);
}

// The header's type-checking macros share these names; the parentheses keep them out.
CURLcode(curl_easy_setopt)(CURL* curl, CURLoption option, ...)
{
    // The option's number says the type of its one value.
    va_list args;
    va_start(args, option);
    CURLcode result;
    if (option < CURLOPTTYPE_OBJECTPOINT) {
        result = CallInto<curl_easy_setopt>(libcurl(), __func__, curl, option, va_arg(args, long));
    } else if (option < CURLOPTTYPE_FUNCTIONPOINT || option >= CURLOPTTYPE_BLOB) {
        result = CallInto<curl_easy_setopt>(libcurl(), __func__, curl, option, va_arg(args, void*));
    } else if (option < CURLOPTTYPE_OFF_T) {
        result = CallInto<curl_easy_setopt>(libcurl(), __func__, curl, option, va_arg(args, void (*)()));
    } else {
        result = CallInto<curl_easy_setopt>(libcurl(), __func__, curl, option, va_arg(args, curl_off_t));
    }
    va_end(args);
    return result;
}

CURLcode(curl_easy_getinfo)(CURL* curl, CURLINFO info, ...)
{
    // Every item is answered through one pointer.
    va_list args;
    va_start(args, info);
    void* answer = va_arg(args, void*);
    va_end(args);
    return CallInto<curl_easy_getinfo>(libcurl(), __func__, curl, info, answer);
}

CURLM* curl_multi_init(void)
{
    return CallInto<curl_multi_init>(libcurl(), __func__);
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* curl)
{
    return CallInto<curl_multi_add_handle>(libcurl(), __func__, multi, curl);
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* curl)
{
    return CallInto<curl_multi_remove_handle>(libcurl(), __func__, multi, curl);
}

CURLMcode curl_multi_perform(CURLM* multi, int* running)
{
    return CallInto<curl_multi_perform>(libcurl(), __func__, multi, running);
}

CURLMcode curl_multi_poll(CURLM* multi, struct curl_waitfd extra[], unsigned int extraCount, int timeoutMs, int* ready)
{
    return CallInto<curl_multi_poll>(libcurl(), __func__, multi, extra, extraCount, timeoutMs, ready);
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* left)
{
    return CallInto<curl_multi_info_read>(libcurl(), __func__, multi, left);
}

CURLMcode curl_multi_cleanup(CURLM* multi)
{
    return CallInto<curl_multi_cleanup>(libcurl(), __func__, multi);
}

} // extern "C"
