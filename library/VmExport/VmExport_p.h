#pragma once

// File handling shared by the export filters. Every failure raises vp::EFileError naming the
// file and the system's reason.

#include <QByteArray>
#include <QString>

#include <memory>

class QFile;
class QIODevice;

// Creates the file, or empties an existing one, for writing.
std::unique_ptr<QFile> VmCreateExportFile(const QString& fileName);
// Writes all of `bytes`; `fileName` names the target in the error.
void VmWriteExport(QIODevice& output, const QByteArray& bytes, const QString& fileName);
void VmCloseExportFile(QFile& file);
