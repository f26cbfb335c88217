#pragma once

#include <QString>

#include <stdexcept>

// The one base of every exception the libraries throw; the message is the system's own English text.
class EVLKException : public std::runtime_error {
public:
    explicit EVLKException(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString& message() const noexcept { return m_message; }
    // The class name shown by error reports ("Class: %s").
    virtual const char* className() const noexcept { return "Exception"; }

private:
    QString m_message;
};
