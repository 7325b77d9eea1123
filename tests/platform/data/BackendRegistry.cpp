/*
 * Gives the shared dataset suite a backend by name: an in-memory one, a SQLite file, or a
 * PostgreSQL server when one can be started. Null is returned for an unknown name or a missing
 * server, and callers must handle that.
 */
#include "tests/platform/data/Backends.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

std::unique_ptr<Backend> MakeMemoryBackend();

std::unique_ptr<Backend> MakeBackend(const std::string& name)
{
    if (name == "memory")
        return MakeMemoryBackend();
    if (name == "sqlite") {
        // Created on first use and kept until exit, so every SQLite backend in the process shares
        // one folder and file.
        static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/vp-sqlite-XXXXXX"));
        return MakeSqlBackend(QStringLiteral("VPTEST_SQLITE"),
                              QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("suite.sqlite")));
    }
    if (name == "postgresql") {
        std::string why;
        QString conninfo = PostgresConninfo(&why);
        // Empty means the server could not be had; the reason is printed and the backend skipped.
        if (conninfo.isEmpty()) {
            std::fprintf(stderr, "PostgreSQL tests skipped: %s\n", why.c_str());
            return nullptr;
        }
        return MakeSqlBackend(QStringLiteral("VPTEST_PG"), QStringLiteral("postgresql:") + conninfo);
    }
    return nullptr;
}

std::vector<std::string> BackendNames()
{
    return {"memory", "sqlite", "postgresql"};
}
