// vellum-demodata: writes the demo database.
//   vellum-demodata OUTPUT.sqlite          the bundled SQLite file (replaced as a whole)
//   vellum-demodata --target TARGET        any database target, e.g. a PostgreSQL connection
//                                          string "postgresql:host=... dbname=..."
#include "platform/data/Database.h"
#include "platform/data/DatabaseAliases.h"
#include "tools/demodata/DemoData.h"
#include "platform/core/Errors.h"

#include <QDir>
#include <QFile>
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    // Pictures are painted on QImage only: no display, no fonts, no GUI application needed.
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    try {
        if (args.size() == 2 && args[0] == QStringLiteral("--target")) {
            auto db = vp::Database::Open(args[1]);
            vp::demo::WriteDemoDatabase(*db);
            return 0;
        }
        if (args.size() != 1) {
            std::fprintf(stderr, "usage: vellum-demodata OUTPUT.sqlite | --target TARGET\n");
            return 2;
        }
        // Write beside the output and rename, so a reader never sees half a database.
        const QString out = QDir::current().absoluteFilePath(args[0]);
        const QString temp = out + QStringLiteral(".tmp");
        QFile::remove(temp);
        {
            auto db = vp::Database::Open(QStringLiteral("sqlite:") + temp);
            vp::demo::WriteDemoDatabase(*db);
        }
        QFile::remove(out);
        if (!QFile::rename(temp, out)) {
            std::fprintf(stderr, "vellum-demodata: cannot write %s\n", qPrintable(out));
            return 1;
        }
        return 0;
    } catch (const vp::EPlatformError& e) {
        std::fprintf(stderr, "vellum-demodata: %s\n", qPrintable(vp::RedactCredentials(e.Message())));
        return 1;
    }
}
