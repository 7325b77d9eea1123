#include "library/VmExport/VmPDFDocumentFilter.h"
#include "library/VmExport/VmPDFFilter.h"

#include "library/Vm3Const/Vm3Const.h"
#include "library/VmPrntr/VmExportFilterLibrary.h"
#include "platform/core/Errors.h"
#include "platform/core/LengthUnits.h"
#include "platform/draw/PdfPageWriter.h"

#include <QFileInfo>
#include <QSaveFile>

#include <cmath>

TVmPDFDocumentFilter::TVmPDFDocumentFilter(const QString& fileName) : TVmExportFilter(fileName) {}

TVmPDFDocumentFilter::~TVmPDFDocumentFilter()
{
    Discard();
}

QString TVmPDFDocumentFilter::FilterDescription() const
{
    return Vm3Const().export_.PdfDescription;
}

QString TVmPDFDocumentFilter::FilterExtension() const
{
    return QStringLiteral("PDF");
}

QString TVmPDFDocumentFilter::FilterName() const
{
    return Vm3Const().export_.PdfName;
}

bool TVmPDFDocumentFilter::DrawsPages() const
{
    return true;
}

void TVmPDFDocumentFilter::BeginExport(int pageWidth, int pageLength, const vp::FontSpec& font)
{
    Discard();
    const QString& name = TargetFile();
    const QFileInfo target(name);
    // Buffered: the PDF engine writes in many small pieces.
    const QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Truncate;
    if (target.exists() && !target.isFile() && !target.isDir()) {
        // A device or a pipe is written as it is: it cannot be replaced, and must not be.
        m_file = std::make_unique<QFile>(name);
    } else {
        // Written beside the target and put in its place only when the export ends well.
        m_file = std::make_unique<QSaveFile>(name);
    }
    if (!m_file->open(mode)) {
        const QString reason = m_file->errorString();
        m_file.reset();
        throw vp::EFileError(Vm3Const().export_.CannotCreate.arg(name, reason));
    }
    m_writer = std::make_unique<vp::PdfPageWriter>(*m_file, DocumentTitle());
    m_pageWidth = pageWidth;
    m_pageLength = pageLength;
    m_pagesWritten = 0;
    TVmExportFilter::BeginExport(pageWidth, pageLength, font);
}

void TVmPDFDocumentFilter::ExportPage(const vp::Metafile& page)
{
    // A page recorded while the export is being dropped goes nowhere.
    if (!ExportActive() || !m_writer)
        return;
    try {
        m_writer->AddPage(page);
    } catch (const vp::EFileError& e) {
        // The writer knows the reason; the file's name is ours.
        throw vp::EFileError(Vm3Const().export_.CannotWrite.arg(TargetFile(), e.Message()));
    }
    ++m_pagesWritten;
}

int TVmPDFDocumentFilter::PagesWritten() const
{
    return m_pagesWritten;
}

void TVmPDFDocumentFilter::EndExport()
{
    TVmExportFilter::EndExport();
    if (!m_writer)
        return;
    try {
        if (m_writer->PageCount() == 0) {
            using vp::units::StandardDpi;
            const auto pixels = [](int tenths) {
                return int(std::lround(tenths / 254.0 * StandardDpi));
            };
            m_writer->AddBlankPage(pixels(m_pageWidth), pixels(m_pageLength));
        }
        try {
            m_writer->Finish();
        } catch (const vp::EFileError& e) {
            throw vp::EFileError(Vm3Const().export_.CannotWrite.arg(TargetFile(), e.Message()));
        }
        m_writer.reset();
        std::unique_ptr<QFileDevice> file = std::move(m_file);
        const QString name = TargetFile();
        if (auto* save = dynamic_cast<QSaveFile*>(file.get())) {
            // Flushed first: a commit flushes the buffer's last bytes too, but puts the file in
            // place even when they do not fit. A short write says nothing of its cause; the
            // second flush of the rest fails at once with the system's reason.
            const bool flushed = save->flush() || save->flush();
            if (!flushed || !save->commit())
                throw vp::EFileError(Vm3Const().export_.CannotWrite.arg(name, save->errorString()));
        } else {
            file->close();
            if (file->error() != QFileDevice::NoError)
                throw vp::EFileError(Vm3Const().export_.CannotWrite.arg(name, file->errorString()));
        }
    } catch (const vp::EFileError&) {
        Discard();
        throw;
    } catch (const std::exception& e) {
        Discard();
        throw vp::EFileError(Vm3Const().export_.CannotWrite.arg(TargetFile(), QString::fromUtf8(e.what())));
    }
}

void TVmPDFDocumentFilter::AbandonExport()
{
    Discard();
    TVmExportFilter::AbandonExport();
}

void TVmPDFDocumentFilter::Discard()
{
    m_writer.reset();
    // An uncommitted save file removes what was written when it goes.
    if (auto* save = dynamic_cast<QSaveFile*>(m_file.get()))
        save->cancelWriting();
    m_file.reset();
}

TVmPDFFilter::TVmPDFFilter(vp::Component* owner) : vp::Component(owner)
{
    ExportFilterLibrary().AddFilter(VmExportFilterClass<TVmPDFDocumentFilter>);
}

TVmPDFFilter::~TVmPDFFilter()
{
    ExportFilterLibrary().RemoveFilter(VmExportFilterClass<TVmPDFDocumentFilter>);
}
