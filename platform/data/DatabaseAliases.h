#pragma once

#include <QString>

#include <optional>

namespace vp {

// Database aliases: the names datasets give as DatabaseName.
//
// An alias resolves, in this order, to:
//   1. a target set with SetDatabaseAlias (a program's own setting);
//   2. the environment variable VELLUM_ALIAS_<NAME> (the alias upper-cased, characters other
//      than letters, digits and "_" replaced by "_"), e.g.
//        VELLUM_ALIAS_DBDEMOS=sqlite:/srv/reports/demo.sqlite
//        VELLUM_ALIAS_DBDEMOS='postgresql://reports@db.example.com/demo'
//        VELLUM_ALIAS_SALES='postgresql:host=db port=5432 dbname=sales user=reports'
//   3. for "DBDEMOS" only, the bundled SQLite demo database: dbdemos.sqlite beside the
//      program, else the one the build generated.
// A target is "sqlite:PATH", a PATH ending in .sqlite, .sqlite3 or .db, "postgresql://..." /
// "postgres://..." (a libpq URI) or "postgresql:KEYWORDS" (a libpq keyword string).
// Passwords are best kept out of targets (use ~/.pgpass or PGPASSWORD); when a target holds
// one it never appears in a message: see RedactCredentials.
struct DatabaseTarget {
    enum class Driver { SQLite, PostgreSQL };
    Driver driver = Driver::SQLite;
    QString location;  // SQLite file path or libpq connection string
};

void SetDatabaseAlias(const QString& alias, const QString& target);
void RemoveDatabaseAlias(const QString& alias);
// The target an alias resolves to; nothing when the alias is unknown. Raises EDatabaseError
// when a target is malformed (the message names the alias, never the password).
std::optional<DatabaseTarget> ResolveDatabaseAlias(const QString& alias);
// Reads a target text (as in SetDatabaseAlias); nothing when it has no recognised form.
std::optional<DatabaseTarget> ParseDatabaseTarget(const QString& target);
// The bundled demo database the DBDEMOS alias falls back to.
QString DemoDatabasePath();

// Replaces passwords in connection strings and URIs ("password=...", "user:secret@") by "***",
// for messages that quote a connection or a driver's error.
QString RedactCredentials(const QString& text);

}  // namespace vp
