#include "library/VmExport/VmExport_p.h"

#include "platform/core/Errors.h"
#include "library/Vm3Const/Vm3Const.h"

#include <QFile>

std::unique_ptr<QFile> VmCreateExportFile(const QString& fileName)
{
    auto file = std::make_unique<QFile>(fileName);
    // The filters collect whole pages before writing, so Qt's own buffer would only delay the
    // report of a full disk until the file is closed.
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        throw vp::EFileError(Vm3Const().export_.CannotCreate.arg(fileName, file->errorString()));
    return file;
}

void VmWriteExport(QIODevice& output, const QByteArray& bytes, const QString& fileName)
{
    if (bytes.isEmpty())
        return;
    if (output.write(bytes) != bytes.size())
        throw vp::EFileError(Vm3Const().export_.CannotWrite.arg(fileName, output.errorString()));
}

void VmCloseExportFile(QFile& file)
{
    file.close();
    if (file.error() != QFileDevice::NoError)
        throw vp::EFileError(
            Vm3Const().export_.CannotWrite.arg(file.fileName(), file.errorString()));
}
