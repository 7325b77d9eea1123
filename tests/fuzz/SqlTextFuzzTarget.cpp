// libFuzzer entry point for the reading of a query's SQL text: named parameters become the
// dialect's numbered placeholders and short-date literals compared with a column become ISO
// dates.
//
// Input: the first byte picks the dialect and the short date format, the rest is the SQL text
// in UTF-8. Every text must read in bounded time; the names found are distinct, every one
// became a placeholder (the text read again names none), and the text grows by no more than
// the placeholders and dates it rewrote.
#include "platform/core/Locale.h"
#include "platform/data/SqlText_p.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace {

[[noreturn]] void Finding(const char* what, const QString& text, const QString& detail)
{
    std::fprintf(stderr, "SQL text fuzz finding: %s\n--- text ---\n%s\n--- read ---\n%s\n", what, qPrintable(text),
                 qPrintable(detail));
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char* const kShortDates[] = {"M/d/yyyy", "dd.mm.yyyy", "yyyy/mm/dd", "d/m/yy"};
    if (size < 1)
        return 0;
    const vp::SqlDialect dialect = data[0] & 1 ? vp::SqlDialect::PostgreSQL : vp::SqlDialect::SQLite;
    vp::LocaleSettings locale = vp::LocaleSettings::UsEnglish();
    locale.shortDateFormat = QString::fromLatin1(kShortDates[(data[0] >> 1) % std::size(kShortDates)]);
    vp::SetCurrentLocale(locale);
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    const vp::SqlText read = vp::ParseSql(text, dialect);
    for (qsizetype i = 0; i < read.params.size(); ++i)
        for (qsizetype k = 0; k < i; ++k)
            if (read.params[i].compare(read.params[k], Qt::CaseInsensitive) == 0)
                Finding("a parameter is named twice", text, read.params[i]);
    if (!vp::ParseSql(read.sql, dialect).params.isEmpty())
        Finding("a parameter is left in the text", text, read.sql);
    // ":a" becomes at most "?99999"; a date of six characters between its quotes becomes ten.
    if (read.sql.size() > 3 * text.size() + 16)
        Finding("the text grew out of bounds", text, read.sql);
    return 0;
}
