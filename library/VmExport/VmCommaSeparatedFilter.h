#pragma once

#include "library/VmExport/VmAbstractExportFilter.h"

#include <QString>

// One line per table line, every cell quoted; quotes inside a text are doubled, so a text with
// quotes, separators or line breaks stays one cell. The separator is VmCsvSeparator().
class TVmCommaSeparatedFilter : public TVmAbstractExportFilter {
public:
    // Takes FormulasAsText from VmCsvFormulasAsText().
    explicit TVmCommaSeparatedFilter(const QString& fileName);

    QString FilterDescription() const override;
    QString FilterExtension() const override;
    QString FilterName() const override;
    void StorePage() override;

    // When set, a cell whose text begins with =, +, -, @, a tab or a carriage return gets a
    // single quote in front, so that a spreadsheet shows it as text instead of running it as a
    // formula. Off: every text is written exactly as printed.
    bool FormulasAsText() const { return m_formulasAsText; }
    void SetFormulasAsText(bool on) { m_formulasAsText = on; }

private:
    bool m_formulasAsText = false;
};

// Whether new CSV filters write formula-like cells as text: one value shared by all CSV filter
// components, like the separator. Off until a component turns it on.
bool VmCsvFormulasAsText();
void SetVmCsvFormulasAsText(bool on);
