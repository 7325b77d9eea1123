#include "tests/platform/data/Backends.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <unistd.h>

#include <cstdlib>
#include <memory>

namespace {

const QString kBin = QStringLiteral("/usr/lib/postgresql/15/bin");

// Runs a server binary, as the postgres user when we are root (the server refuses root).
bool Run(const QString& program, const QStringList& args, QString* output = nullptr)
{
    QProcess process;
    if (geteuid() == 0)
        process.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), QStringLiteral("postgres"),
                                                             QStringLiteral("--"), kBin + QLatin1Char('/') + program} +
                                                     args);
    else
        process.start(kBin + QLatin1Char('/') + program, args);
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    if (output)
        *output = QString::fromLocal8Bit(process.readAllStandardOutput() + process.readAllStandardError());
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

class Server {
public:
    ~Server() { Stop(); }
    QString Start(std::string* why)
    {
        if (!QFileInfo::exists(kBin + QStringLiteral("/initdb"))) {
            m_why = "PostgreSQL server binaries not found in /usr/lib/postgresql/15/bin";
            if (why)
                *why = m_why;
            return {};
        }
        m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/vp-pg-XXXXXX"));
        const QString dir = m_dir->path();
        if (geteuid() == 0)
            std::system(QStringLiteral("chown postgres '%1'").arg(dir).toLocal8Bit().constData());
        QString out;
        if (!Run(QStringLiteral("initdb"), {QStringLiteral("--no-sync"), QStringLiteral("-D"), dir + QStringLiteral("/data"),
                                           QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("-U"),
                                           QStringLiteral("postgres"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                                           QStringLiteral("--no-locale")},
                 &out)) {
            m_why = "initdb failed: " + out.toStdString();
            if (why)
                *why = m_why;
            return {};
        }
        // A port from the process id keeps parallel test processes apart.
        m_port = 20000 + int(getpid() % 20000);
        if (!Run(QStringLiteral("pg_ctl"), StartArguments(), &out)) {
            m_why = "pg_ctl start failed: " + out.toStdString();
            if (why)
                *why = m_why;
            return {};
        }
        m_started = true;
        return QStringLiteral("host=%1 port=%2 user=postgres dbname=postgres").arg(dir).arg(m_port);
    }
    void Stop()
    {
        if (!m_started)
            return;
        m_started = false;
        Run(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), m_dir->path() + QStringLiteral("/data"),
                                       QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("-w"),
                                       QStringLiteral("stop")});
    }
    // As a crash or a pulled plug would: the server processes end at once, without a word to
    // their clients.
    bool StopAtOnce(QString* output)
    {
        if (!m_started)
            return false;
        m_started = !Run(QStringLiteral("pg_ctl"),
                         {QStringLiteral("-D"), m_dir->path() + QStringLiteral("/data"), QStringLiteral("-m"),
                          QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")},
                         output);
        return !m_started;
    }
    // Starts a server stopped before on the same data and port.
    bool StartAgain(QString* output)
    {
        if (m_started || !m_dir)
            return m_started;
        m_started = Run(QStringLiteral("pg_ctl"), StartArguments(), output);
        return m_started;
    }
    std::string m_why;

private:
    QStringList StartArguments() const
    {
        const QString dir = m_dir->path();
        return {QStringLiteral("-D"), dir + QStringLiteral("/data"), QStringLiteral("-l"),
                dir + QStringLiteral("/data/log"), QStringLiteral("-w"), QStringLiteral("-o"),
                QStringLiteral("-k %1 -p %2 -c listen_addresses='' -c fsync=off").arg(dir).arg(m_port),
                QStringLiteral("start")};
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    int m_port = 0;
    bool m_started = false;
};

}  // namespace

namespace {

Server& TheServer()
{
    static Server server;
    return server;
}

}  // namespace

QString PostgresConninfo(std::string* why)
{
    static QString conninfo = TheServer().Start(why);
    if (conninfo.isEmpty() && why)
        *why = TheServer().m_why;
    return conninfo;
}

bool StopPostgresAtOnce(std::string* why)
{
    QString output;
    const bool stopped = TheServer().StopAtOnce(&output);
    if (!stopped && why)
        *why = "pg_ctl stop -m immediate failed: " + output.toStdString();
    return stopped;
}

bool StartPostgresAgain(std::string* why)
{
    QString output;
    const bool started = TheServer().StartAgain(&output);
    if (!started && why)
        *why = "pg_ctl start failed: " + output.toStdString();
    return started;
}
