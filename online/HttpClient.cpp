/*
 * Runs one HTTP GET through libcurl and streams the body into a caller's receiver. get sets the
 * options on a fresh easy handle and passes a Transfer, shared by the write and progress
 * callbacks, as their user data. perform then drives the handle through a multi handle so that a
 * cancel flag is checked at least every 50 ms. The first body byte triggers beginBody, which
 * copies status, type and length into the response before the receiver sees any data; after the
 * transfer, get fills in what the callbacks did not and sets either completed or error.
 */
#include "online/HttpClient.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace {

// curl_global_init must run before the first easy handle; call_once makes concurrent first calls
// from several threads wait for a single init.
void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// State of one transfer, living on get's stack for the whole perform. begun guards the single call
// of the receiver's begin; stoppedByReceiver separates a receiver's refusal from a libcurl or
// network error when the message is chosen.
struct Transfer {
    CURL* handle = nullptr;
    HttpBodyReceiver* receiver = nullptr;
    const std::atomic<bool>* cancel = nullptr;
    HttpResponse response;
    bool begun = false;
    bool stoppedByReceiver = false;
};

// The headers of the final answer are known once the first body byte arrives.
bool beginBody(Transfer& t)
{
    if (t.begun)
        return true;
    // Set before the receiver is asked, so a refusal is not asked again; writeBody ends the
    // transfer in that case anyway.
    t.begun = true;
    long status = 0;
    curl_easy_getinfo(t.handle, CURLINFO_RESPONSE_CODE, &status);
    t.response.status = status;
    const char* type = nullptr;
    if (curl_easy_getinfo(t.handle, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
        t.response.contentType = QString::fromLatin1(type);
    curl_off_t length = -1;
    if (curl_easy_getinfo(t.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK)
        t.response.announcedLength = length;
    // A false answer here makes writeBody fail the very first chunk, so receive never sees a byte.
    return t.receiver->begin(t.response);
}

size_t writeBody(char* data, size_t size, size_t count, void* user)
{
    auto& t = *static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    if (!beginBody(t) || !t.receiver->receive(data, qsizetype(bytes))) {
        t.stoppedByReceiver = true;
        // libcurl then aborts with a write error; receivedBytes counts only the chunks the
        // receiver accepted.
        return CURL_WRITEFUNC_ERROR;
    }
    t.response.receivedBytes += qint64(bytes);
    return bytes;
}

int reportProgress(void* user, curl_off_t total, curl_off_t done, curl_off_t, curl_off_t)
{
    auto& t = *static_cast<Transfer*>(user);
    // A non-zero return aborts the transfer. The cancel flag is honoured even before the body
    // starts, while the receiver hears of progress only after begin.
    if (t.cancel && t.cancel->load())
        return 1;
    if (!t.begun)
        return 0;
    if (!t.receiver->progress(done, total)) {
        t.stoppedByReceiver = true;
        return 1;
    }
    return 0;
}

struct HandleDeleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};

// How often a transfer that waits for the network looks for a cancel; the progress callback
// alone may come only once a second then.
constexpr int kCancelPollMs = 50;

// curl_easy_perform, but a cancel ends the transfer within kCancelPollMs however quiet the
// connection is.
CURLcode perform(CURL* AHandle, const std::atomic<bool>* ACancel)
{
    // Each pass lets libcurl work, reads the finished-transfer messages, then checks the cancel
    // flag and waits in curl_multi_poll for network activity or at most kCancelPollMs. The cancel
    // is looked at only after a pass that did not finish, so a transfer that has completed keeps
    // its own result.
    CURLM* multi = curl_multi_init();
    if (!multi)
        return CURLE_OUT_OF_MEMORY;
    CURLcode code = CURLE_OK;
    if (curl_multi_add_handle(multi, AHandle) != CURLM_OK) {
        curl_multi_cleanup(multi);
        return CURLE_FAILED_INIT;
    }
    int running = 1;
    bool done = false;
    while (!done) {
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            code = CURLE_FAILED_INIT;
            break;
        }
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg == CURLMSG_DONE) {
                code = message->data.result;
                done = true;
            }
        }
        if (done || running == 0)
            break;
        if (ACancel && ACancel->load()) {
            code = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        curl_multi_poll(multi, nullptr, 0, kCancelPollMs, nullptr);
    }
    // The easy handle leaves the multi handle before the multi is freed, so get can still query it
    // and the deleter can clean it up.
    curl_multi_remove_handle(multi, AHandle);
    curl_multi_cleanup(multi);
    return code;
}

} // namespace

bool HttpMemoryReceiver::receive(const char* data, qsizetype size)
{
    // Compared as a difference, so size plus the current length cannot overflow. With a cap of 100
    // and 90 bytes held, a 20-byte chunk is refused whole and nothing of it is appended.
    if (size > m_maxBytes - m_body.size()) {
        m_overflowed = true;
        return false;
    }
    m_body.append(data, size);
    return true;
}

HttpResponse HttpClient::get(
    const HttpRequest& ARequest, HttpBodyReceiver& AReceiver, const std::atomic<bool>* ACancel)
{
    initCurlOnce();
    // The unique_ptr frees the handle on every return path, the early one below included.
    std::unique_ptr<CURL, HandleDeleter> handle(curl_easy_init());
    Transfer t;
    if (!handle) {
        t.response.error = QStringLiteral("The HTTP client could not be created");
        return t.response;
    }
    t.handle = handle.get();
    t.receiver = &AReceiver;
    t.cancel = ACancel;
    CURL* h = handle.get();

    // curl copies every string option, so these may die after the setopt calls.
    const QByteArray url = ARequest.url.toUtf8();
    const QByteArray protocols = ARequest.protocols.toLatin1();
    // libcurl writes its message here during perform, so the buffer must live until the end of
    // get; an empty first character means it wrote nothing.
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, protocols.constData());
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, protocols.constData());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // With this option a status of 400 or above fails the transfer, so completed stays false for
    // it.
    curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, ARequest.maxRedirects > 0 ? 1L : 0L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, long(ARequest.maxRedirects));
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(ARequest.connectTimeoutMs));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(ARequest.totalTimeoutMs));
    if (ARequest.stallTimeoutMs > 0) {
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
        // libcurl measures a stall in whole seconds, so the milliseconds are rounded up: 30000
        // gives 30, 1500 gives 2 and 1 gives 1.
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, long(qMax(1, (ARequest.stallTimeoutMs + 999) / 1000)));
    }

    // Set on every request, so that no proxy from the environment slips in and an empty
    // address really means direct.
    const QByteArray proxy = ARequest.proxy.address.toUtf8();
    const QByteArray proxyUser = ARequest.proxy.user.toUtf8();
    const QByteArray proxyPassword = ARequest.proxy.password.toUtf8();
    curl_easy_setopt(h, CURLOPT_PROXY, proxy.constData());
    curl_easy_setopt(h, CURLOPT_NOPROXY, "");
    if (!proxy.isEmpty()) {
        curl_easy_setopt(h, CURLOPT_PROXYTYPE, long(CURLPROXY_HTTP));
        curl_easy_setopt(h, CURLOPT_PROXYPORT, long(ARequest.proxy.port));
        // User and password apart from the address: "@", ":" and "/" in them need no escaping.
        if (!proxyUser.isEmpty() || !proxyPassword.isEmpty()) {
            curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, proxyUser.constData());
            curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, proxyPassword.constData());
            curl_easy_setopt(h, CURLOPT_PROXYAUTH, long(CURLAUTH_BASIC));
        }
    }

    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, reportProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);

    // The status is read again here because beginBody never runs for an empty body or for a
    // failure before the first byte.
    const CURLcode code = perform(h, ACancel);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    t.response.status = status;
    // Read only when beginBody did not, so the receiver and the caller see the same type.
    if (!t.begun) {
        const char* type = nullptr;
        if (curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
            t.response.contentType = QString::fromLatin1(type);
    }
    // Three outcomes: success, a stop by the receiver, or libcurl's own message, falling back to
    // its generic text for the code.
    if (code == CURLE_OK) {
        t.response.completed = true;
    } else if (t.stoppedByReceiver) {
        t.response.error = QStringLiteral("The transfer was stopped");
    } else {
        t.response.error = QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(code));
    }
    return t.response;
}
