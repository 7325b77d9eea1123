#pragma once

#include "library/Vm3Const/VmError.h"

#include <QString>
#include <QStringView>
#include <QtGlobal>

enum TVmEvKind : quint8 { evkInteger, evkFloat, evkString, evkBoolean, evkError };

// Text of at most 255 UTF-16 code units held inside the value itself, so that results copy by
// value without touching the heap. Longer texts are cut.
class TVmEvText {
public:
    static constexpr int Capacity = 255;

    TVmEvText() {}
    TVmEvText(QStringView text) { Assign(text); }
    TVmEvText(const TVmEvText& other) { CopyFrom(other); }
    TVmEvText& operator=(const TVmEvText& other)
    {
        if (this != &other)
            CopyFrom(other);
        return *this;
    }

    int Size() const { return m_length; }
    bool IsEmpty() const { return m_length == 0; }
    QStringView View() const { return QStringView(m_data, m_length); }
    QString ToString() const { return View().toString(); }
    void Clear() { m_length = 0; }
    void Assign(QStringView text);
    void Append(QStringView text);

    friend bool operator==(const TVmEvText& a, const TVmEvText& b) { return a.View() == b.View(); }

private:
    void CopyFrom(const TVmEvText& other);

    quint8 m_length = 0;
    char16_t m_data[Capacity];
};

// The value of an expression. Only the field named by ValueKind is meaningful.
struct TVmEvResult {
    TVmEvKind ValueKind = evkInteger;
    bool BoolValue = false;
    qint32 IntValue = 0;
    double FloatValue = 0;
    TVmEvText TextValue;  // the string, or the message of an error

    static TVmEvResult Integer(qint32 value);
    static TVmEvResult Float(double value);
    static TVmEvResult String(QStringView text);
    static TVmEvResult Boolean(bool value);
    static TVmEvResult Error(QStringView message);

    void SetInteger(qint32 value) { ValueKind = evkInteger, IntValue = value; }
    void SetFloat(double value) { ValueKind = evkFloat, FloatValue = value; }
    void SetString(QStringView text) { ValueKind = evkString, TextValue.Assign(text); }
    void SetBoolean(bool value) { ValueKind = evkBoolean, BoolValue = value; }
    void SetError(QStringView message) { ValueKind = evkError, TextValue.Assign(message); }
    QString Text() const { return TextValue.ToString(); }
};

// Holds one result where results are kept in object lists.
class TVmEvResultClass {
public:
    TVmEvResult Held;
};

// Integer: decimal digits; float: general float format; string: itself; boolean: "True" or
// "False". Raises EVmError with "Error in expression : %s" for an error result.
QString ResultToText(const TVmEvResult& result);
void MakeError(const QString& message, TVmEvResult& result);
// Fills the "%s" of a message template in order.
QString FormatMessage(const QString& pattern, const QString& a1 = QString(), const QString& a2 = QString());
