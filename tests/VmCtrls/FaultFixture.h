#pragma once

// A report of several pages on a memory dataset for the tests that make the world fail while it
// runs, exports or saves: every temporary file the code makes goes to a folder of the test
// (TMPDIR), and the outputs go to another, so that whatever is left behind shows.

#include "tests/VmCtrls/CtrlsFixture.h"
#include "library/VmExport/VmExport.h"
#include "platform/data/MemoryDataSet.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

// An export format and how to make its filter.
struct FaultFormat {
    const char* name;
    const char* extension;
    std::function<std::unique_ptr<TVmExportFilter>(const QString& fileName)> make;
};

inline const std::vector<FaultFormat>& FaultFormats()
{
    static const std::vector<FaultFormat> formats{
        {"text", "txt", [](const QString& f) { return std::make_unique<TVmAsciiExportFilter>(f); }},
        {"CSV", "csv", [](const QString& f) { return std::make_unique<TVmCommaSeparatedFilter>(f); }},
        {"HTML", "html", [](const QString& f) { return std::make_unique<TVmHTMLDocumentFilter>(f); }},
        {"XLSX", "xlsx", [](const QString& f) { return std::make_unique<TVmXLSXWorkbookFilter>(f); }},
        {"PDF", "pdf", [](const QString& f) { return std::make_unique<TVmPDFDocumentFilter>(f); }},
    };
    return formats;
}

inline QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The files in `folder`, hidden ones too, sorted.
inline QStringList FilesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::Dirs | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

class FaultFixture : public CtrlsFixture {
protected:
    void SetUp() override
    {
        CtrlsFixture::SetUp();
        ASSERT_TRUE(m_temp.isValid());
        ASSERT_TRUE(m_out.isValid());
        m_hadTmpDir = qEnvironmentVariableIsSet("TMPDIR");
        m_savedTmpDir = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
        ASSERT_EQ(QDir::tempPath(), QDir(m_temp.path()).canonicalPath());
        ASSERT_TRUE(report->NewOutputDevice());
    }

    void TearDown() override
    {
        if (m_hadTmpDir)
            qputenv("TMPDIR", m_savedTmpDir);
        else
            qunsetenv("TMPDIR");
        CtrlsFixture::TearDown();
    }

    // A page header, a detail band with a caption and two fields per record, a page footer;
    // once per test.
    void BuildReport(int rows = kRows)
    {
        std::vector<std::vector<QVariant>> data;
        for (int i = 1; i <= rows; ++i)
            data.push_back({i, QStringLiteral("Item %1 of the list").arg(i)});
        auto* set = vmbuild::AddMemoryData(form.get(), "Items",
                                           {{"N", vp::FieldKind::Integer}, {"Name", vp::FieldKind::String, 40}}, data);
        report->SetDataSet(set);
        TVmBand* header = AddBand("Header", rbPageHeader, 60);
        AddLabel<TVmLabel>(header, "Heading", 0, 0, 1000, 50)->SetCaption(QStringLiteral("Numbered items"));
        TVmBand* detail = AddBand("Detail", rbDetail, 50);
        AddLabel<TVmLabel>(detail, "Caption", 0, 0, 300, 40)->SetCaption(QStringLiteral("Line"));
        const char* fields[] = {"N", "Name"};
        for (int i = 0; i < 2; ++i) {
            auto* text = AddLabel<TVmDBText>(detail, fields[i], 400 + 500 * i, 0, 450, 40);
            text->SetAutoSize(false);
            text->SetDataSet(set);
            text->SetDataField(QString::fromLatin1(fields[i]));
        }
        footer = AddBand("Footer", rbPageFooter, 50);
        AddLabel<TVmLabel>(footer, "Foot", 0, 0, 800, 40)->SetCaption(QStringLiteral("End of page"));
    }

    // Exports through a filter of `format` to `fileName` in the output folder.
    void Export(const FaultFormat& format, const QString& fileName)
    {
        std::unique_ptr<TVmExportFilter> filter = format.make(Out(fileName));
        report->ExportReport(filter.get());
    }

    // The report's pages run into its own device's page store.
    std::vector<QByteArray> StoredPages()
    {
        TVmPrinter* device = report->OutputDevice();
        if (device->State() != vpsIdle)
            device->DiscardPages();
        report->GeneratePages(false);
        std::vector<QByteArray> pages;
        for (int n = 1; n <= device->Pages().StoredCount(); ++n)
            pages.push_back(device->Pages().FetchPage(n).value_or(QByteArray()));
        return pages;
    }

    QString Out(const QString& name) const { return m_out.filePath(name); }
    QString OutFolder() const { return m_out.path(); }
    QStringList TempFiles() const { return FilesIn(m_temp.path()); }

    // The bytes of an export with what differs between two equal runs left out: the time a PDF
    // was written, and a workbook's properties (which hold the time too).
    QByteArray Comparable(const FaultFormat& format, const QByteArray& bytes)
    {
        const QString kind = QString::fromLatin1(format.extension);
        if (kind == QLatin1String("pdf")) {
            QByteArray comparable = bytes;
            const qsizetype at = comparable.indexOf("/CreationDate (");
            if (at >= 0)
                comparable.remove(at, comparable.indexOf(')', at) + 1 - at);
            return comparable;
        }
        if (kind == QLatin1String("xlsx"))
            return XlsxEntries(bytes);
        return bytes;
    }

    // The uncompressed files of a workbook but its properties, in order, by `unzip -p`.
    QByteArray XlsxEntries(const QByteArray& bytes)
    {
        const QString book = m_scratch.filePath(QStringLiteral("book.xlsx"));
        WriteAll(book, bytes);
        QProcess unzip;
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), book, QStringLiteral("-x"),
                                              QStringLiteral("docProps/core.xml")});
        if (!unzip.waitForFinished(30000) || unzip.exitCode() != 0)
            return QByteArray("not a zip: ") + unzip.readAllStandardError();
        return unzip.readAllStandardOutput();
    }

    static constexpr int kRows = 250;
    TVmBand* footer = nullptr;

private:
    // Made before TMPDIR is pointed at the first.
    QTemporaryDir m_temp;
    QTemporaryDir m_out;
    QTemporaryDir m_scratch;
    bool m_hadTmpDir = false;
    QByteArray m_savedTmpDir;
};
