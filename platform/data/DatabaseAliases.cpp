#include "platform/data/DatabaseAliases.h"

#include "platform/core/Errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <map>
#include <mutex>

namespace vp {

namespace {

std::mutex& RegistryMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<QString, QString>& Registry()
{
    static std::map<QString, QString> aliases;
    return aliases;
}

QString Key(const QString& alias) { return alias.trimmed().toUpper(); }

QString EnvironmentName(const QString& alias)
{
    QString name = QStringLiteral("VELLUM_ALIAS_");
    for (QChar c : Key(alias))
        name.append(c.isLetterOrNumber() && c.unicode() < 128 ? c : QLatin1Char('_'));
    return name;
}

}  // namespace

void SetDatabaseAlias(const QString& alias, const QString& target)
{
    std::lock_guard<std::mutex> lock(RegistryMutex());
    Registry()[Key(alias)] = target;
}

void RemoveDatabaseAlias(const QString& alias)
{
    std::lock_guard<std::mutex> lock(RegistryMutex());
    Registry().erase(Key(alias));
}

std::optional<DatabaseTarget> ParseDatabaseTarget(const QString& text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    DatabaseTarget target;
    if (t.startsWith(QStringLiteral("sqlite:"), Qt::CaseInsensitive)) {
        target.location = t.mid(7);
        return target.location.isEmpty() ? std::nullopt : std::optional(target);
    }
    if (t.startsWith(QStringLiteral("postgresql://"), Qt::CaseInsensitive) ||
        t.startsWith(QStringLiteral("postgres://"), Qt::CaseInsensitive)) {
        target.driver = DatabaseTarget::Driver::PostgreSQL;
        target.location = t;
        return target;
    }
    for (const char* prefix : {"postgresql:", "postgres:", "pg:"}) {
        QLatin1String p(prefix);
        if (t.startsWith(p, Qt::CaseInsensitive)) {
            target.driver = DatabaseTarget::Driver::PostgreSQL;
            target.location = t.mid(p.size()).trimmed();
            return target.location.isEmpty() ? std::nullopt : std::optional(target);
        }
    }
    for (const char* ext : {".sqlite", ".sqlite3", ".db"})
        if (t.endsWith(QLatin1String(ext), Qt::CaseInsensitive)) {
            target.location = t;
            return target;
        }
    return std::nullopt;
}

QString DemoDatabasePath()
{
    if (QCoreApplication::instance()) {
        QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("dbdemos.sqlite"));
        if (QFileInfo::exists(beside))
            return beside;
    }
#ifdef VELLUM_DEMO_DATABASE
    return QStringLiteral(VELLUM_DEMO_DATABASE);
#else
    return QStringLiteral("dbdemos.sqlite");
#endif
}

std::optional<DatabaseTarget> ResolveDatabaseAlias(const QString& alias)
{
    QString text;
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(RegistryMutex());
        auto it = Registry().find(Key(alias));
        if (it != Registry().end()) {
            text = it->second;
            found = true;
        }
    }
    if (!found) {
        QByteArray env = qgetenv(EnvironmentName(alias).toLatin1().constData());
        if (!env.isEmpty()) {
            text = QString::fromLocal8Bit(env);
            found = true;
        }
    }
    if (!found) {
        if (Key(alias) == QStringLiteral("DBDEMOS"))
            return DatabaseTarget{DatabaseTarget::Driver::SQLite, DemoDatabasePath()};
        return std::nullopt;
    }
    std::optional<DatabaseTarget> target = ParseDatabaseTarget(text);
    if (!target)
        throw EDatabaseError(QStringLiteral("Database alias '%1' has a target of no known form "
                                            "(expected sqlite:PATH or a PostgreSQL connection string)")
                                 .arg(alias));
    return target;
}

QString RedactCredentials(const QString& text)
{
    QString out = text;
    // URI form: scheme://user:secret@host
    static const QRegularExpression uri(QStringLiteral("(://[^:/@\\s]*:)([^@\\s]*)(@)"));
    out.replace(uri, QStringLiteral("\\1***\\3"));
    // URI parameter: ?password=secret&...
    static const QRegularExpression param(QStringLiteral("([?&]password=)([^&\\s]*)"),
                                          QRegularExpression::CaseInsensitiveOption);
    out.replace(param, QStringLiteral("\\1***"));
    // Keyword form: password=secret, password = 'se cret', with any case.
    static const QRegularExpression keyword(
        QStringLiteral("(?<![?&])(password\\s*=\\s*)('(?:[^'\\\\]|\\\\.)*'|[^\\s]*)"),
        QRegularExpression::CaseInsensitiveOption);
    out.replace(keyword, QStringLiteral("\\1***"));
    return out;
}

}  // namespace vp
