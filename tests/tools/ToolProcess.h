#pragma once

// Running the real `vellum` program and looking at what it leaves in a folder.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace vmtest {

struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;

    // The lines of standard error, without the last line's newline.
    QStringList ErrLines() const { return err.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
};

// The environment the program runs in: U.S. dates, as the golden files have them.
inline QProcessEnvironment ToolEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8"));
    return env;
}

// Starts `vellum args`; the caller waits for it.
inline void StartTool(QProcess& process, const QStringList& args)
{
    process.setProcessEnvironment(ToolEnvironment());
    process.start(QStringLiteral(VELLUM_EXE), args);
}

inline ToolRun Finish(QProcess& process)
{
    // A run that does not end is a fault of its own, reported rather than waited for.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "vellum did not finish";
    }
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "vellum crashed";
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

inline ToolRun RunTool(const QStringList& args)
{
    QProcess process;
    StartTool(process, args);
    return Finish(process);
}

inline QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Every name in `dir`, hidden ones too: a run that failed must leave no temporary file either.
inline QStringList FilesIn(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace vmtest
