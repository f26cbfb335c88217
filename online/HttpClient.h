#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>

// The proxy the user configured; an empty address means a direct connection, whatever the
// other three say.
struct HttpProxy {
    QString address;
    int port = 80;
    QString user;
    QString password;
};

struct HttpRequest {
    QString url;
    HttpProxy proxy;
    // 0: a redirect is an answer of its own and is not followed.
    int maxRedirects = 0;
    int connectTimeoutMs = 15000;
    // 0: no limit on the whole transfer.
    int totalTimeoutMs = 0;
    // 0: no limit; otherwise the transfer ends after this long without a byte.
    int stallTimeoutMs = 0;
    // Schemes the request and its redirects may use ("https", or "http,https").
    QString protocols = QStringLiteral("https");
};

struct HttpResponse {
    // The transfer ended without an error of the client or the server (no status of 400 or above).
    bool completed = false;
    long status = 0;
    QString contentType;
    // -1 when the server announced no length.
    qint64 announcedLength = -1;
    qint64 receivedBytes = 0;
    // Why the transfer did not complete, in the client's words.
    QString error;
};

// Where a body goes as it arrives. Returning false from either call ends the transfer.
class HttpBodyReceiver {
public:
    virtual ~HttpBodyReceiver() = default;
    // Called once the headers of the final answer are in, before its first body byte.
    virtual bool begin(const HttpResponse& /*headers*/) { return true; }
    virtual bool receive(const char* data, qsizetype size) = 0;
    virtual bool progress(qint64 /*done*/, qint64 /*total*/) { return true; }
};

// Collects a body in memory up to a cap; a longer body ends the transfer.
class HttpMemoryReceiver : public HttpBodyReceiver {
public:
    explicit HttpMemoryReceiver(qsizetype maxBytes)
        : m_maxBytes(maxBytes)
    {
    }
    bool receive(const char* data, qsizetype size) override;
    const QByteArray& body() const { return m_body; }
    bool overflowed() const { return m_overflowed; }

private:
    qsizetype m_maxBytes;
    QByteArray m_body;
    bool m_overflowed = false;
};

// One blocking GET on libcurl: proxy with its own user and password, time-outs, verified TLS
// (the system's certificate store), and every status of 400 or above as a failure. Runs on any
// thread; each call has its own handle.
class HttpClient {
public:
    static HttpResponse get(
        const HttpRequest& ARequest, HttpBodyReceiver& AReceiver, const std::atomic<bool>* ACancel = nullptr);
};
