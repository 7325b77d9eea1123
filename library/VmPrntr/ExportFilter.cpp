/*
 * Supplies the base export filter and the registry of filter classes. The base filter names itself
 * from Vm3Const, has no extension, draws no pages and ignores what is placed on it. It only tracks
 * whether an export is active between BeginExport and EndExport or AbandonExport. The library
 * keeps one entry per added factory, with the name and extension read from a probe instance, and
 * builds a file dialog filter string from the entries. A process-wide CSV separator sits beside
 * them.
 */
#include "library/VmPrntr/VmExportFilter.h"

#include "library/Vm3Const/Vm3Const.h"
#include "library/VmPrntr/VmExportFilterLibrary.h"

#include <atomic>

TVmExportFilter::TVmExportFilter(const QString& fileName) : m_targetFile(fileName) {}

TVmExportFilter::~TVmExportFilter() = default;

QString TVmExportFilter::FilterDescription() const
{
    return Vm3Const().export_.AbstractDescription;
}

QString TVmExportFilter::FilterExtension() const
{
    return QString();
}

QString TVmExportFilter::FilterName() const
{
    return Vm3Const().export_.AbstractName;
}

QString TVmExportFilter::FilterVendor() const
{
    return Vm3Const().export_.Vendor;
}

bool TVmExportFilter::ContinuousPage() const
{
    return false;
}

void TVmExportFilter::BeginExport(int, int, const vp::FontSpec&)
{
    m_exportActive = true;
}

void TVmExportFilter::ClosePage() {}

void TVmExportFilter::EndExport()
{
    m_exportActive = false;
}

void TVmExportFilter::AbandonExport()
{
    // A filter used again must see its next BeginExport.
    m_exportActive = false;
}

void TVmExportFilter::OpenPage() {}

void TVmExportFilter::PlaceText(long double, long double, const vp::FontSpec&, const QColor&,
                                TAlignment, const QString&)
{
}

// The value is dropped; a filter that uses it overrides PlaceValue.
void TVmExportFilter::PlaceValue(long double x, long double y, const vp::FontSpec& font,
                                 const QColor& background, TAlignment alignment,
                                 const QString& text, const QVariant&)
{
    PlaceText(x, y, font, background, alignment, text);
}

bool TVmExportFilter::DrawsPages() const
{
    return false;
}

void TVmExportFilter::ExportPage(const vp::Metafile&) {}

TVmExportFilterLibraryEntry::TVmExportFilterLibraryEntry(TVmExportFilterClass entryClass,
                                                         QString filterName,
                                                         QString filterExtension)
    : m_entryClass(entryClass),
      m_filterName(std::move(filterName)),
      m_filterExtension(std::move(filterExtension))
{
}

std::unique_ptr<TVmExportFilter> TVmExportFilterLibraryEntry::CreateFilter(
    const QString& fileName) const
{
    return m_entryClass(fileName);
}

void TVmExportFilterLibrary::AddFilter(TVmExportFilterClass filterClass)
{
    if (!filterClass)
        return;
    // The name and extension are the instance's: a class may word them differently from its base.
    auto probe = filterClass(QString());
    m_entries.emplace_back(filterClass, probe->FilterName(), probe->FilterExtension());
}

void TVmExportFilterLibrary::RemoveFilter(TVmExportFilterClass filterClass)
{
    if (!filterClass)
        return;
    // Matching is by name, so the first entry of any class with that name is removed, and at most
    // one entry per call.
    const QString name = filterClass(QString())->FilterName();
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->FilterName() == name) {
            m_entries.erase(it);
            return;
        }
    }
}

QString TVmExportFilterLibrary::DialogFilterText() const
{
    const QString vmp = QStringLiteral("VMP");
    // Text and pattern pairs are joined by '|'. An entry named CSV with extension csv appends |CSV
    // (*.csv)|*.csv after the VMP pair.
    QString text = Vm3Const().export_.VellumFile + QStringLiteral("(*.") + vmp +
                   QStringLiteral(")|*.") + vmp;
    for (const auto& entry : m_entries) {
        text += QLatin1Char('|') + entry.FilterName() + QStringLiteral(" (*.") +
                entry.FilterExtension() + QStringLiteral(")|*.") + entry.FilterExtension();
    }
    return text;
}

TVmExportFilterLibrary& ExportFilterLibrary()
{
    // Built on the first call; C++ runs that construction once, even across threads.
    static TVmExportFilterLibrary library;
    return library;
}

namespace {

// Written by the filter components on the user-interface thread, read by a CSV export that may
// run on the report thread.
std::atomic<char16_t> g_csvSeparator{u','};

}  // namespace

QChar VmCsvSeparator()
{
    // Relaxed order is enough because the separator is a single value, with no other data
    // published alongside it. It starts as a comma.
    return QChar(g_csvSeparator.load(std::memory_order_relaxed));
}

void SetVmCsvSeparator(QChar separator)
{
    g_csvSeparator.store(separator.unicode(), std::memory_order_relaxed);
}
