#include "library/VmExport/VmExport_p.h"

#include "platform/core/Errors.h"
#include "platform/core/WriteAll.h"
#include "library/Vm3Const/Vm3Const.h"

#include <QFileInfo>
#include <QSaveFile>

TVmExportFile::TVmExportFile(const QString& fileName) : m_fileName(fileName)
{
    // The filters collect whole pages before writing, so Qt's own buffer would only delay the
    // report of a full disk until the file is closed.
    const QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered;
    const QFileInfo target(fileName);
    if (target.exists() && !target.isFile() && !target.isDir()) {
        // A device or a pipe is written as it is: it cannot be replaced, and must not be.
        auto direct = std::make_unique<QFile>(fileName);
        if (!direct->open(mode))
            throw vp::EFileError(Vm3Const().export_.CannotCreate.arg(fileName, direct->errorString()));
        m_direct = std::move(direct);
        return;
    }
    // Written beside the target and put in its place only when the export ends well, so a
    // cancelled or failed export neither leaves half a file nor spoils the one already there.
    auto file = std::make_unique<QSaveFile>(fileName);
    if (!file->open(mode))
        throw vp::EFileError(Vm3Const().export_.CannotCreate.arg(fileName, file->errorString()));
    m_save = std::move(file);
}

TVmExportFile::~TVmExportFile()
{
    Discard();
}

QIODevice* TVmExportFile::Device() const
{
    return m_save ? static_cast<QIODevice*>(m_save.get()) : m_direct.get();
}

void TVmExportFile::Commit()
{
    // Released first, so that a failing commit leaves nothing open behind the error.
    std::unique_ptr<QSaveFile> save = std::move(m_save);
    std::unique_ptr<QFile> direct = std::move(m_direct);
    if (save && !save->commit())
        throw vp::EFileError(Vm3Const().export_.CannotWrite.arg(m_fileName, save->errorString()));
    if (direct) {
        direct->close();
        if (direct->error() != QFileDevice::NoError)
            throw vp::EFileError(Vm3Const().export_.CannotWrite.arg(m_fileName, direct->errorString()));
    }
}

void TVmExportFile::Discard()
{
    // An uncommitted save file removes what was written when it goes.
    if (m_save)
        m_save->cancelWriting();
    m_save.reset();
    m_direct.reset();
}

std::unique_ptr<TVmExportFile> VmCreateExportFile(const QString& fileName)
{
    return std::make_unique<TVmExportFile>(fileName);
}

void VmWriteExport(QIODevice& output, const QByteArray& bytes, const QString& fileName)
{
    if (!vp::WriteAll(output, bytes.constData(), bytes.size()))
        throw vp::EFileError(Vm3Const().export_.CannotWrite.arg(fileName, output.errorString()));
}
