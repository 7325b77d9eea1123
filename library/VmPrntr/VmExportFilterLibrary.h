#pragma once

// The registry of the export filters the preview's save dialog offers, and the settings the
// filter components share.

#include "library/VmPrntr/VmExportFilter.h"

#include <QChar>
#include <QString>

#include <vector>

class TVmExportFilterLibraryEntry {
public:
    TVmExportFilterLibraryEntry(TVmExportFilterClass entryClass, QString filterName,
                                QString filterExtension);

    TVmExportFilterClass EntryClass() const { return m_entryClass; }
    const QString& FilterName() const { return m_filterName; }
    const QString& FilterExtension() const { return m_filterExtension; }
    // A new filter of the entry's class writing to `fileName`; the caller frees it.
    std::unique_ptr<TVmExportFilter> CreateFilter(const QString& fileName) const;

private:
    TVmExportFilterClass m_entryClass;
    QString m_filterName;
    QString m_filterExtension;
};

// The registered filter classes in registration order, which is the order of the save dialog.
class TVmExportFilterLibrary {
public:
    // Appends an entry; the same class may be added more than once.
    void AddFilter(TVmExportFilterClass filterClass);
    // Removes the first entry whose filter name equals the class's (exact comparison): entries
    // are matched by name, not by class. Nothing happens when none matches.
    void RemoveFilter(TVmExportFilterClass filterClass);
    // The file dialog's filter string: the prepared-report file first (dialog index 1), then
    // every entry in order (index k >= 2 is entry k - 2).
    QString DialogFilterText() const;

    int Count() const { return int(m_entries.size()); }
    const TVmExportFilterLibraryEntry& Entry(int index) const { return m_entries.at(size_t(index)); }

private:
    std::vector<TVmExportFilterLibraryEntry> m_entries;
};

// The application's one registry. Filter components add and remove their entries here; touch it
// from the user-interface thread only.
TVmExportFilterLibrary& ExportFilterLibrary();

// The field separator of CSV export, one value shared by every CSV filter component and read by
// the CSV filter when it writes a page. It is "," until someone changes it.
QChar VmCsvSeparator();
void SetVmCsvSeparator(QChar separator);
