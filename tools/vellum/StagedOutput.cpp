#include "tools/vellum/StagedOutput.h"

#include "platform/core/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

namespace {

[[noreturn]] void Fail(const QString& target, const QString& why)
{
    throw vp::EFileError(QStringLiteral("cannot write %1: %2").arg(target, why));
}

// The permissions a file created the ordinary way would have: what the umask leaves of rw for
// everyone. A temporary file starts private.
QFileDevice::Permissions NewFilePermissions()
{
    const mode_t mask = umask(0);
    umask(mask);
    const mode_t mode = 0666 & ~mask;
    QFileDevice::Permissions p;
    const std::pair<mode_t, QFileDevice::Permissions> bits[] = {
        {S_IRUSR, QFileDevice::ReadOwner | QFileDevice::ReadUser},
        {S_IWUSR, QFileDevice::WriteOwner | QFileDevice::WriteUser},
        {S_IRGRP, QFileDevice::ReadGroup},
        {S_IWGRP, QFileDevice::WriteGroup},
        {S_IROTH, QFileDevice::ReadOther},
        {S_IWOTH, QFileDevice::WriteOther},
    };
    for (const auto& [bit, permission] : bits)
        if (mode & bit)
            p |= permission;
    return p;
}

// Copies a staged file into a target that is not a regular file.
void WriteInto(const QString& staged, const QString& target)
{
    QFile in(staged);
    QFile out(target);
    if (!in.open(QIODevice::ReadOnly))
        Fail(target, in.errorString());
    if (!out.open(QIODevice::WriteOnly))
        Fail(target, out.errorString());
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 16);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            Fail(target, in.errorString());
        if (out.write(chunk) != chunk.size())
            Fail(target, out.errorString());
    }
    out.close();
    if (out.error() != QFileDevice::NoError)
        Fail(target, out.errorString());
}

}  // namespace

StagedOutput::StagedOutput() = default;
StagedOutput::~StagedOutput() = default;

QString StagedOutput::Stage(const QString& target)
{
    const QFileInfo info(target);
    if (info.isDir())
        Fail(target, QStringLiteral("it is a folder"));
    const QDir folder = info.absoluteDir();
    if (!folder.exists())
        Fail(target, QStringLiteral("the folder %1 does not exist").arg(folder.path()));
    // Hidden, and named after the target, so that one left by a killed run says what it was.
    auto file = std::make_unique<QTemporaryFile>(folder.filePath(QStringLiteral(".%1.XXXXXX").arg(info.fileName())));
    if (!file->open())
        Fail(target, file->errorString());
    file->close();
    const QString path = file->fileName();
    m_entries.push_back({target, std::move(file)});
    return path;
}

void StagedOutput::Commit()
{
    const QFileDevice::Permissions permissions = NewFilePermissions();
    for (Entry& e : m_entries) {
        const QFileInfo target(e.target);
        if (target.exists() && !target.isFile()) {
            WriteInto(e.file->fileName(), e.target);
            continue;
        }
        // A file being replaced keeps its permissions.
        // By name: a writer may have put a new file in the staged one's place.
        QFile::setPermissions(e.file->fileName(), target.exists() ? QFile::permissions(e.target) : permissions);
        if (std::rename(QFile::encodeName(e.file->fileName()).constData(), QFile::encodeName(e.target).constData()) != 0)
            Fail(e.target, QString::fromLocal8Bit(std::strerror(errno)));
        e.file->setAutoRemove(false);
    }
    m_entries.clear();
}
