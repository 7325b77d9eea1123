#pragma once

// The report's paper, margins and columns.

#include "library/Vellum/VmSizes.h"
#include "library/VmPrntr/VmPrntr.h"

// The report's paper, margins and columns.
class TVmPage : public TVmUnitBase {
    Q_OBJECT
    Q_PROPERTY(double BottomMargin READ BottomMargin WRITE SetBottomMargin STORED false)
    Q_PROPERTY(double Length READ Length WRITE SetLength STORED false)
    Q_PROPERTY(double TopMargin READ TopMargin WRITE SetTopMargin STORED false)
    Q_PROPERTY(double Width READ Width WRITE SetWidth STORED false)
    Q_PROPERTY(double LeftMargin READ LeftMargin WRITE SetLeftMargin STORED false)
    Q_PROPERTY(double RightMargin READ RightMargin WRITE SetRightMargin STORED false)
    Q_PROPERTY(double ColumnSpace READ ColumnSpace WRITE SetColumnSpace STORED false)
    Q_PROPERTY(int Columns READ Columns WRITE SetColumns)
    Q_PROPERTY(VmEngine::TPrinterOrientation Orientation READ Orientation WRITE SetOrientation)
    Q_PROPERTY(VmPaper::TVmPaperSize PaperSize READ PaperSize WRITE SetPaperSize)
    Q_PROPERTY(bool Ruler READ Ruler WRITE SetRuler)
    VM_DEFAULT(Columns, "1")
    VM_DEFAULT(Orientation, "poPortrait")
    VM_DEFAULT(Ruler, "true")

public:
    enum {
        IndexBottomMargin,
        IndexLength,
        IndexTopMargin,
        IndexWidth,
        IndexLeftMargin,
        IndexRightMargin,
        IndexColumnSpace,
    };
    // `report` may be null for a page on its own.
    explicit TVmPage(TCustomVellum* report);

    long double BottomMargin() const { return Read(IndexBottomMargin, false); }
    void SetBottomMargin(long double v);
    long double Length() const { return Read(IndexLength, false); }
    void SetLength(long double v);
    long double TopMargin() const { return Read(IndexTopMargin, false); }
    void SetTopMargin(long double v);
    long double Width() const { return Read(IndexWidth, true); }
    void SetWidth(long double v);
    long double LeftMargin() const { return Read(IndexLeftMargin, true); }
    void SetLeftMargin(long double v);
    long double RightMargin() const { return Read(IndexRightMargin, true); }
    void SetRightMargin(long double v);
    long double ColumnSpace() const { return Read(IndexColumnSpace, true); }
    void SetColumnSpace(long double v);

    int Columns() const { return m_columns; }
    void SetColumns(int columns);
    TPrinterOrientation Orientation() const { return m_orientation; }
    void SetOrientation(TPrinterOrientation orientation);
    TVmPaperSize PaperSize() const { return m_paperSize; }
    void SetPaperSize(TVmPaperSize size);
    bool Ruler() const { return m_ruler; }
    void SetRuler(bool ruler);

    void SetUnits(TVmUnit units) override;
    void SyncControl() override;

    // Native page geometry used by page composition.
    long double PrintableWidth() const;
    long double UsableHeight() const;
    // Width of one column when the report has no detail band to take it from.
    long long ColumnWidth() const;
    // Clears margins that leave no room: both horizontal ones when they exceed the width, both
    // vertical ones when they exceed the length. Run before every report run.
    void CheckMargins();

    // The report's pixel bounds changed on the design surface: a custom paper takes them.
    void TakeControlBounds();

private:
    void Repaint() const;
    void Arrange() const;

    TCustomVellum* m_report;
    int m_columns = 1;
    TPrinterOrientation m_orientation = poPortrait;
    TVmPaperSize m_paperSize = TVmPaperSize::Default;
    bool m_ruler = true;
};
