#pragma once

// Internals shared by the sources of the expression module.

#include "Vm3Const.h"
#include "VmExpr.h"

#include <algorithm>

inline const VmExprTexts& ExprTexts() { return Vm3Const().expr; }

// Sets an error result from a message template filled with up to two words.
inline void SetErrorMessage(TVmEvResult& result, const QString& pattern, const QString& a1 = QString(),
                            const QString& a2 = QString())
{
    result.SetError(FormatMessage(pattern, a1, a2));
}

// Code-unit order, case-sensitive; a proper prefix is smaller.
inline int CompareText(QStringView a, QStringView b)
{
    qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (a[i].unicode() != b[i].unicode())
            return a[i].unicode() < b[i].unicode() ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// ResultToText of a value that is not an error, written straight into a result's text (no
// heap for integers, strings and booleans).
void ResultToEvText(const TVmEvResult& result, TVmEvText& text);

// At most `n` code units of `text`, one fewer when the last would be the first half of a
// surrogate pair.
inline QStringView LeftWhole(QStringView text, qsizetype n)
{
    if (n >= text.size())
        return text;
    if (n <= 0)
        return QStringView();
    return text.left(text[n - 1].isHighSurrogate() && text[n].isLowSurrogate() ? n - 1 : n);
}
