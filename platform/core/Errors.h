#pragma once

#include <QString>

#include <stdexcept>

namespace vp {

// Base of the platform layer's failures (files, databases, printers, pictures). Carries the
// user-visible message as a QString; what() gives it in UTF-8.
class EPlatformError : public std::runtime_error {
public:
    explicit EPlatformError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& Message() const { return m_message; }

private:
    QString m_message;
};

class EFileError : public EPlatformError {
    using EPlatformError::EPlatformError;
};
class EDatabaseError : public EPlatformError {
    using EPlatformError::EPlatformError;
};
class EPrinterError : public EPlatformError {
    using EPlatformError::EPlatformError;
};
class EGraphicError : public EPlatformError {
    using EPlatformError::EPlatformError;
};

}  // namespace vp
