#pragma once

#include <QString>

#include <stdexcept>

// The failure the report library raises for protocol errors (a call out of turn, an evaluator
// used before it was compiled). The message comes from the text table; what() gives it in UTF-8.
class EVmError : public std::runtime_error {
public:
    explicit EVmError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& Message() const { return m_message; }

private:
    QString m_message;
};
