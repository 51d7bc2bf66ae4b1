#pragma once
// File operations check every step; a failed step throws EInOutError, which abandons the command
// and is reported at the event-handler boundary (Application::notify).
#include <QString>
#include <stdexcept>

namespace platform {

// The run-time's I/O error codes.
constexpr int IoFileNotFound = 2;
constexpr int IoDiskReadError = 100;  // also a read beyond the end of a file
constexpr int IoDiskWriteError = 101;
constexpr int IoInvalidNumericInput = 106;

class EInOutError : public std::runtime_error {
public:
    explicit EInOutError(const QString &message, int errorCode = 0)
        : std::runtime_error(message.toStdString()), m_message(message), m_code(errorCode)
    {
    }
    const QString &message() const { return m_message; }
    int errorCode() const { return m_code; }

private:
    QString m_message;
    int m_code;
};

// The system refused to open or read a file that is there: its permission, every descriptor in
// use, a folder or a link leading nowhere under its name, a disk or network error. Nothing is known
// of its content, which may be whole.
class ESystemRefusal : public EInOutError {
public:
    ESystemRefusal(const QString &message, int systemError, int errorCode = IoDiskReadError)
        : EInOutError(message, errorCode), m_systemError(systemError)
    {
    }
    int systemError() const { return m_systemError; }  // errno

private:
    int m_systemError;
};

// No file under the name (also one gone between its lookup and its open): nothing was refused.
class EFileNotFound : public EInOutError {
public:
    explicit EFileNotFound(const QString &message) : EInOutError(message, IoFileNotFound) {}
};

// Conversion errors of typed or stored text (the run-time's "is not a valid ... value").
class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

} // namespace platform
