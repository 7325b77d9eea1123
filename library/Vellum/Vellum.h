#pragma once

// The report engine's model: measurement units and size objects, the report component and its
// bands, band order and arrangement, and the controllers that walk the data.
//
// Every length is held in tenths of a millimetre ("native" units) as long double and shown in
// the units the designer chose. Bands and printables are owned by the form that holds the
// report; on the design surface they are child controls of the report.

#include "Alignment.h"
#include "Component.h"
#include "Control.h"
#include "DataSet.h"
#include "Font.h"
#include "LengthUnits.h"
#include "Persistent.h"
#include "VmExpr.h"
#include "VmPrntr.h"
#include "WatchedRef.h"

#include <QColor>
#include <QFlags>
#include <QList>
#include <QRect>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vp {
class Canvas;
class NullCanvas;
}  // namespace vp

class TVmPrinter;
class TVmExportFilter;

namespace VmEngine {
Q_NAMESPACE

// The order is the stored ordinal: never reorder.
enum class TVmUnit { MM, Inches, Pixels, Characters, Native };
Q_ENUM_NS(TVmUnit)

enum TVmBandType {
    rbTitle,
    rbPageHeader,
    rbDetail,
    rbPageFooter,
    rbSummary,
    rbGroupHeader,
    rbGroupFooter,
    rbSubDetail,
    rbColumnHeader,
    rbOverlay,
    rbChild,
};
Q_ENUM_NS(TVmBandType)

enum TVellumOption {
    FirstPageHeader = 0x1,
    LastPageFooter = 0x2,
    Compression = 0x4,
};
Q_DECLARE_FLAGS(TVellumOptions, TVellumOption)
Q_FLAG_NS(TVellumOptions)

enum TPrinterOrientation { poPortrait, poLandscape };
Q_ENUM_NS(TPrinterOrientation)

// Pen styles of frames, with the drawing surface's values.
enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
Q_ENUM_NS(TPenStyle)

}  // namespace VmEngine

Q_DECLARE_OPERATORS_FOR_FLAGS(VmEngine::TVellumOptions)

using VmEngine::TPenStyle;
using VmEngine::TPrinterOrientation;
using VmEngine::TVellumOption;
using VmEngine::TVellumOptions;
using VmEngine::TVmBandType;
using VmEngine::TVmUnit;
using namespace VmEngine;  // the rb.., po.. and ps.. tags read as plain names, as designs use them

class TCustomVellum;
class TVmCustomBand;
class TVmChildBand;
class TVmCustomController;
class TVmController;
class TVmPrintable;

// ---------------------------------------------------------------------------------------------
// Events
// ---------------------------------------------------------------------------------------------

using TNotifyEvent = std::function<void(QObject* Sender)>;
using TVmNotifyEvent = std::function<void(TCustomVellum* Sender)>;
using TVmAfterPrintEvent = std::function<void(QObject* Sender)>;
using TVmAfterPreviewEvent = std::function<void(QObject* Sender)>;
using TVmReportBeforePrintEvent = std::function<void(TCustomVellum* Sender, bool& PrintReport)>;
using TVmOnNeedDataEvent = std::function<void(QObject* Sender, bool& MoreData)>;
using TVmBandBeforePrintEvent = std::function<void(TVmCustomBand* Sender, bool& PrintBand)>;
using TVmBandAfterPrintEvent = std::function<void(TVmCustomBand* Sender, bool BandPrinted)>;

// ---------------------------------------------------------------------------------------------
// Units and size objects
// ---------------------------------------------------------------------------------------------

// Size of one character cell of a font of `fontSize` points, in millimetres. Both grow with the
// font: 3.1496 mm by 5.7205 mm at 10 points.
long double CharacterWidthMM(long double fontSize);
long double CharacterHeightMM(long double fontSize);

// Pixels per inch of the screen; 96 where there is none.
int VmScreenResolution();

// The units new size objects start in: inches where the locale measures in U.S. units,
// millimetres otherwise.
TVmUnit VmInitialUnits();

// Common base of the size objects: converts between the stored native values and the units the
// designer sees, and keeps the pixel bounds of its control in step at the current zoom.
class TVmUnitBase : public vp::Persistent {
    Q_OBJECT
    Q_PROPERTY(QList<double> Values READ Values WRITE SetValues)

public:
    explicit TVmUnitBase(vp::Control* control, int valueCount);

    virtual long double FromNative(TVmUnit unit, bool horizontal, long double x) const;
    virtual long double ToNative(TVmUnit unit, bool horizontal, long double v) const;

    virtual TVmUnit Units() const { return m_units; }
    virtual void SetUnits(TVmUnit units) { m_units = units; }
    // Remembers the current units and shows pixels, with no other effect.
    void SwitchToPixels();
    void RestoreUnits() { SetUnits(m_rememberedUnits); }

    int Zoom() const { return m_zoom; }
    void SetZoom(int zoom) { m_zoom = zoom; }
    int Resolution() const { return m_resolution; }
    void SetResolution(int resolution)
    {
        m_resolution = resolution > 0 ? resolution : vp::units::StandardDpi;
    }

    TCustomVellum* OwnerReport() const { return m_ownerReport; }
    void SetOwnerReport(TCustomVellum* report) { m_ownerReport = report; }
    vp::Control* ControlOf() const { return m_control; }

    // Set while the size object changes its control's bounds, so the control knows the change
    // came from here and does not write it back.
    bool LayoutGuard() const { return m_layoutGuard; }

    // The stored values in native units, in stored order.
    QList<double> Values() const;
    void SetValues(const QList<double>& values);
    long double NativeValue(int index) const { return m_values.at(size_t(index)); }
    // Sets one stored value without any follow-up (no SyncControl, no arrangement).
    void SetNativeValue(int index, long double value) { m_values.at(size_t(index)) = value; }
    int ValueCount() const { return int(m_values.size()); }

    // Runs once the stored form has been read.
    virtual void Loaded() { SyncControl(); }
    // Pushes the stored values into the control's pixel bounds.
    virtual void SyncControl() {}

protected:
    long double Read(int index, bool horizontal) const;
    // Stores the value converted from the current units; returns whether it changed.
    void Store(int index, bool horizontal, long double value);
    // Changes the control's bounds with the layout guard set.
    void SetControlBounds(const QRect& bounds);

    std::vector<long double> m_values;

private:
    vp::Control* m_control;
    TCustomVellum* m_ownerReport = nullptr;
    int m_resolution;
    int m_zoom = 100;
    TVmUnit m_units;
    TVmUnit m_rememberedUnits;
    bool m_layoutGuard = false;
};

// Height and width of a band. The width comes from the arrangement of the report's bands.
class TVmBandSize : public TVmUnitBase {
    Q_OBJECT
    Q_PROPERTY(double Height READ Height WRITE SetHeight STORED false)
    Q_PROPERTY(double Width READ Width WRITE SetWidth STORED false)

public:
    enum { IndexHeight, IndexWidth };
    explicit TVmBandSize(vp::Control* band);

    long double Height() const { return Read(IndexHeight, false); }
    void SetHeight(long double v);
    long double Width() const { return Read(IndexWidth, true); }
    void SetWidth(long double v);

    void SyncControl() override;
};

// Position and size of a printable, relative to the band or report it sits on.
class TVmPrintableSize : public TVmUnitBase {
    Q_OBJECT
    Q_PROPERTY(double Height READ Height WRITE SetHeight STORED false)
    Q_PROPERTY(double Left READ Left WRITE SetLeft STORED false)
    Q_PROPERTY(double Top READ Top WRITE SetTop STORED false)
    Q_PROPERTY(double Width READ Width WRITE SetWidth STORED false)

public:
    enum { IndexHeight, IndexLeft, IndexTop, IndexWidth };
    explicit TVmPrintableSize(vp::Control* printable);

    long double Height() const { return ReadScaled(IndexHeight, false); }
    void SetHeight(long double v);
    long double Left() const { return ReadScaled(IndexLeft, true); }
    void SetLeft(long double v);
    long double Top() const { return ReadScaled(IndexTop, false); }
    void SetTop(long double v);
    long double Width() const { return ReadScaled(IndexWidth, true); }
    void SetWidth(long double v);

    void SyncControl() override;
    // The control was moved or resized on the design surface: takes each pixel value that
    // differs from the one held.
    void TakeControlBounds();

private:
    long double ReadScaled(int index, bool horizontal) const;
};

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

// ---------------------------------------------------------------------------------------------
// Frame and panels
// ---------------------------------------------------------------------------------------------

// Up to four border lines around a band, a printable or the printable area of a page.
class TVmFrame : public vp::Persistent {
    Q_OBJECT
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)
    Q_PROPERTY(bool DrawTop READ DrawTop WRITE SetDrawTop)
    Q_PROPERTY(bool DrawBottom READ DrawBottom WRITE SetDrawBottom)
    Q_PROPERTY(bool DrawLeft READ DrawLeft WRITE SetDrawLeft)
    Q_PROPERTY(bool DrawRight READ DrawRight WRITE SetDrawRight)
    Q_PROPERTY(VmEngine::TPenStyle Style READ Style WRITE SetStyle)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    VM_DEFAULT(Color, "#000000")
    VM_DEFAULT(DrawTop, "false")
    VM_DEFAULT(DrawBottom, "false")
    VM_DEFAULT(DrawLeft, "false")
    VM_DEFAULT(DrawRight, "false")
    VM_DEFAULT(Style, "psSolid")
    VM_DEFAULT(Width, "1")

public:
    enum Side { SideTop, SideBottom, SideLeft, SideRight };
    explicit TVmFrame(vp::Control* control);

    QColor Color() const { return m_color; }
    void SetColor(const QColor& color);
    bool DrawTop() const { return m_draw[SideTop]; }
    void SetDrawTop(bool on) { SetDraw(SideTop, on); }
    bool DrawBottom() const { return m_draw[SideBottom]; }
    void SetDrawBottom(bool on) { SetDraw(SideBottom, on); }
    bool DrawLeft() const { return m_draw[SideLeft]; }
    void SetDrawLeft(bool on) { SetDraw(SideLeft, on); }
    bool DrawRight() const { return m_draw[SideRight]; }
    void SetDrawRight(bool on) { SetDraw(SideRight, on); }
    void SetDraw(int side, bool on);
    TPenStyle Style() const { return m_style; }
    void SetStyle(TPenStyle style);
    // Points (1/72 inch); -1 means one device pixel.
    int Width() const { return m_width; }
    void SetWidth(int width);

    bool HasLines() const;
    // Width 1 in the frame's style and colour.
    void ApplyPen(vp::Canvas& canvas) const;
    // Draws the lines inside `rect`; the scales are device pixels per tenth of a millimetre.
    void DrawFrame(vp::Canvas& canvas, const QRect& rect, long double xScale,
                   long double yScale) const;

    vp::Control* ControlOf() const { return m_control; }

private:
    void Changed() const;

    vp::Control* m_control;
    QColor m_color = Qt::black;
    bool m_draw[4] = {false, false, false, false};
    TPenStyle m_style = psSolid;
    int m_width = 1;
};

// Common base of the report and of every band.
class TVmBasePanel : public vp::Control {
    Q_OBJECT
    Q_PROPERTY(TVmFrame* Frame READ Frame)
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)
    Q_PROPERTY(vp::Font* Font READ Font)
    VM_DEFAULT(Color, "#ffffff")

public:
    explicit TVmBasePanel(vp::Component* owner);

    TVmFrame* Frame() const { return m_frame; }
    QColor Color() const { return ControlColor(); }
    void SetColor(const QColor& color) { SetControlColor(color); }
    vp::Font* Font() const { return ControlFont(); }

    int Zoom() const { return m_zoom; }
    // A zoom of 0 is ignored; others go to every child printable and child panel.
    virtual void SetZoom(int zoom);
    int RulerFontSize() const { return m_rulerFontSize; }

    // The size object of a printable placed on a panel, or null for any other control.
    static TVmPrintableSize* PrintableSizeOf(vp::Control* control);

protected:
    // Gives a printable placed here this panel's report, units and zoom.
    void ControlInserted(vp::Control* child) override;
    // The units printables placed here take.
    virtual TVmUnit PanelUnits() const = 0;
    virtual TCustomVellum* PanelReport() const = 0;

    int m_zoom = 100;

private:
    TVmFrame* m_frame;
    int m_rulerFontSize = 12;
};

// ---------------------------------------------------------------------------------------------
// Controllers (the structure the band order is built from; the record loop runs on it)
// ---------------------------------------------------------------------------------------------

class TVmGroup;

// Walks the records of one source for a report or a controller band. Controllers form a tree
// along the masters of controller bands; groups hang on the controller of their master.
class TVmCustomController : public vp::Component {
    Q_OBJECT

public:
    // `host` is the report or controller band that creates and owns the controller.
    explicit TVmCustomController(vp::Component* host);
    ~TVmCustomController() override;

    vp::Component* Host() const { return m_host; }
    vp::Component* MasterLink() const { return m_masterLink; }
    // Accepts a report, a controller band or another controller; anything else, and the
    // controller itself, is ignored. Null clears.
    void SetMasterLink(vp::Component* master);
    TCustomVellum* OwnerReport() const { return m_ownerReport; }
    void SetOwnerReport(TCustomVellum* report) { m_ownerReport = report; }

    const std::vector<TVmCustomController*>& BeforeList() const { return m_beforeList; }
    const std::vector<TVmCustomController*>& AfterList() const { return m_afterList; }
    const std::vector<TVmGroup*>& GroupChain() const { return m_groupChain; }

    bool PrintIfEmpty() const { return m_printIfEmpty; }
    void SetPrintIfEmpty(bool on) { m_printIfEmpty = on; }
    bool PrintBefore() const { return m_printBefore; }
    virtual void SetPrintBefore(bool on) { m_printBefore = on; }

    // Rebuilds the nested-controller lists and the group chain of this controller and of its
    // dependents, from the components of the host's owner and of the host.
    virtual void CollectDependents();
    // A report that is not a TVellum has no records: only the empty print.
    virtual void RunLoop();
    virtual void BeginRun();
    virtual void EndRun();
    virtual void PrintNestedAfter();
    virtual void PrintNestedBefore();
    virtual void PrintWhenEmpty();
    // Appends this controller's bands, and those of its nested controllers, in printing order.
    virtual void ListBands(std::vector<TVmCustomBand*>& order);
    virtual void ListDataSets() {}

    // Printables told each time this controller's detail band prints; from BeginRun to the
    // next BeginRun.
    void AddExpressionClient(TVmPrintable* client);
    void NotifyExpressionClients(int code);
    const std::vector<TVmPrintable*>& ExpressionClients() const { return m_expressionClients; }

    // Group breaks of the current record; whether any group broke.
    bool DetectGroupBreaks();
    void PrintGroupHeaders();
    void PrintGroupFooters();
    // Headers of open groups that asked for it, again at the top of a new page.
    void ReprintGroupHeaders();

    static bool IsOpenDataSet(const vp::DataSet* dataSet);
    // Closes the query, gives each parameter named in the environment its value, reopens.
    static void RefreshQueryParams(vp::DataSet* query, TVmEvEnvironment* environment);

protected:
    void Notification(vp::Component* component, vp::Operation operation) override;
    // Emits `band` on the owner report; nothing without one.
    void Emit(TVmCustomBand* band) const;
    void ListGroupHeaders(std::vector<TVmCustomBand*>& order);
    void ListGroupFooters(std::vector<TVmCustomBand*>& order);
    void ListNested(const std::vector<TVmCustomController*>& list,
                    std::vector<TVmCustomBand*>& order);

private:
    void CollectDependents(int depth);

    vp::Component* m_host;
    // References among bands and controllers keep watching their earlier targets: a band's
    // owning controller and the lists of dependents rely on those notifications too.
    vp::WatchedRef<vp::Component> m_masterLink{this, vp::WatchRelease::Never};
    TCustomVellum* m_ownerReport = nullptr;
    std::vector<TVmCustomController*> m_beforeList;
    std::vector<TVmCustomController*> m_afterList;
    std::vector<TVmGroup*> m_groupChain;
    std::vector<TVmPrintable*> m_expressionClients;
    // Set while group headers or footers print: a page change in the middle of them reprints
    // nothing, the group bands being printed are what the new page shows.
    int m_groupBandsPrinting = 0;
    bool m_printIfEmpty = true;
    bool m_printBefore = false;
};

// A controller with a dataset and its header, detail and footer bands.
class TVmController : public TVmCustomController {
    Q_OBJECT

public:
    explicit TVmController(vp::Component* host);

    vp::DataSet* DataSet() const { return m_dataSet; }
    void SetDataSet(vp::DataSet* dataSet);
    TVmCustomBand* HeaderBand() const { return m_headerBand; }
    void SetHeaderBand(TVmCustomBand* band);
    TVmCustomBand* DetailBand() const { return m_detailBand; }
    void SetDetailBand(TVmCustomBand* band);
    TVmCustomBand* FooterBand() const { return m_footerBand; }
    void SetFooterBand(TVmCustomBand* band);

    TVmOnNeedDataEvent OnNeedData;
    int DetailCounter = 0;
    bool QueryRefresh = false;

    void ListBands(std::vector<TVmCustomBand*>& order) override;
    void ListDataSets() override;
    void RunLoop() override;
    void BeginRun() override;
    void PrintWhenEmpty() override;

protected:
    void Notification(vp::Component* component, vp::Operation operation) override;

private:
    vp::WatchedRef<vp::DataSet> m_dataSet{this, vp::WatchRelease::Never};
    vp::WatchedRef<TVmCustomBand> m_headerBand{this, vp::WatchRelease::Never};
    vp::WatchedRef<TVmCustomBand> m_detailBand{this, vp::WatchRelease::Never};
    vp::WatchedRef<TVmCustomBand> m_footerBand{this, vp::WatchRelease::Never};
};

// ---------------------------------------------------------------------------------------------
// Bands
// ---------------------------------------------------------------------------------------------

// A horizontal strip of a report that plays one role on the printed page.
class TVmCustomBand : public TVmBasePanel {
    Q_OBJECT
    Q_PROPERTY(bool AlignToBottom READ AlignToBottom WRITE SetAlignToBottom)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(bool ForceNewColumn READ ForceNewColumn WRITE SetForceNewColumn)
    Q_PROPERTY(bool ForceNewPage READ ForceNewPage WRITE SetForceNewPage)
    Q_PROPERTY(bool HasChild READ HasChild WRITE SetHasChild STORED false)
    Q_PROPERTY(TVmCustomBand* LinkBand READ LinkBand WRITE SetLinkBand)
    Q_PROPERTY(bool ParentFont READ ParentFont WRITE SetParentFont)
    Q_PROPERTY(TVmBandSize* Size READ Size)
    VM_DEFAULT(AlignToBottom, "false")
    VM_DEFAULT(Enabled, "true")
    VM_DEFAULT(ForceNewColumn, "false")
    VM_DEFAULT(ForceNewPage, "false")
    VM_DEFAULT(LinkBand, "")
    VM_DEFAULT(ParentFont, "true")

public:
    explicit TVmCustomBand(vp::Component* owner);
    ~TVmCustomBand() override;

    TVmBandSize* Size() const { return m_size; }
    TVmBandType BandType() const { return m_bandType; }

    bool AlignToBottom() const { return m_alignToBottom; }
    void SetAlignToBottom(bool on) { m_alignToBottom = on; }
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool on);
    bool ForceNewColumn() const { return m_forceNewColumn; }
    void SetForceNewColumn(bool on) { m_forceNewColumn = on; }
    bool ForceNewPage() const { return m_forceNewPage; }
    void SetForceNewPage(bool on) { m_forceNewPage = on; }
    bool ParentFont() const { return ParentFontFlag(); }
    void SetParentFont(bool on) { SetParentFontFlag(on); }

    // The first child band in the report's band order that continues this band.
    TVmChildBand* ChildBand() const;
    bool HasChild() const { return ChildBand() != nullptr; }
    void SetHasChild(bool on);

    TVmCustomBand* LinkBand() const { return m_linkBand; }
    // Refused when following the links from `band` comes back to this band.
    void SetLinkBand(TVmCustomBand* band);

    TCustomVellum* OwnerReport() const { return m_ownerReport; }
    virtual void SetOwnerReport(TCustomVellum* report);
    TVmCustomController* OwningController() const { return m_owningController; }
    void SetOwningController(TVmCustomController* controller) { m_owningController = controller; }

    // Caption on the design surface and stem of the names the report gives new bands.
    virtual QString BandTypeName() const;
    virtual QString BandBaseName() const;

    void SetZoom(int zoom) override;

    TVmBandBeforePrintEvent BeforePrint;
    TVmBandAfterPrintEvent AfterPrint;

    // Run state of page composition.
    long double Expansion = 0;
    QRect BandRect;
    // Width the band is laid out with during a run, in page units from the page's current
    // geometry (never from the design surface's pixels, which depend on the zoom).
    long double RunWidth = 0;

    // Page composition of this band on its report.
    void RenderBand();
    void EnsureRoom();
    long double HeightWithLinks() const;
    bool CanGrowBy(long double x) const;
    // Lets a stretching printable grow the band; `total` and `grown` are the printable's own.
    void GrowBy(long double x, long double& total, bool& grown);

    // Set while the report's arrangement moves and sizes the band.
    bool Arranging() const { return m_arranging; }
    void SetArranging(bool on) { m_arranging = on; }

private:
    // RenderBand's steps: the break or room decision, then the printables, continued on
    // further columns while they have content left.
    void PlaceOnPage();
    void PrintContent();
    // The band's device rectangle at the cursor, `extra` taller than its height.
    QRect DeviceRect(long double extra) const;

protected:
    void SetBandTypeValue(TVmBandType type);
    // Moves the band out of the report while it is still whole; every band class's destructor
    // calls it first.
    void LeaveReport();
    // Runs the report's reorder and arrangement after a change of the band's relations.
    void Rearrange() const;
    void ControlInserted(vp::Control* child) override;
    void BoundsChanged(const QRect& old) override;
    void Loaded() override;
    void Notification(vp::Component* component, vp::Operation operation) override;
    TVmUnit PanelUnits() const override;
    TCustomVellum* PanelReport() const override { return m_ownerReport; }

private:
    TVmBandSize* m_size;
    TVmBandType m_bandType = rbTitle;
    TCustomVellum* m_ownerReport = nullptr;
    TVmCustomController* m_owningController = nullptr;
    vp::WatchedRef<TVmCustomBand> m_linkBand{this, vp::WatchRelease::Never};
    bool m_alignToBottom = false;
    bool m_enabled = true;
    bool m_forceNewColumn = false;
    bool m_forceNewPage = false;
    bool m_arranging = false;
    int m_loadedHeight = -1;
};

// An ordinary band of a chosen type.
class TVmBand : public TVmCustomBand {
    Q_OBJECT
    Q_PROPERTY(VmEngine::TVmBandType BandType READ BandType WRITE SetBandType)
    VM_DEFAULT(BandType, "rbTitle")

public:
    explicit TVmBand(vp::Component* owner);
    ~TVmBand() override;
    void SetBandType(TVmBandType type);
};

// A continuation of another band, printed right after it.
class TVmChildBand : public TVmCustomBand {
    Q_OBJECT
    Q_PROPERTY(TVmCustomBand* ParentBand READ ParentBand WRITE SetParentBand)
    VM_DEFAULT(ParentBand, "")

public:
    explicit TVmChildBand(vp::Component* owner);
    ~TVmChildBand() override;

    TVmCustomBand* ParentBand() const { return m_parentBand; }
    // Refused when `band` is, through child bands, continued by this band.
    void SetParentBand(TVmCustomBand* band);

protected:
    void Notification(vp::Component* component, vp::Operation operation) override;

private:
    vp::WatchedRef<TVmCustomBand> m_parentBand{this, vp::WatchRelease::Never};
};

// A band that owns a controller of its own, driven by the records of its master.
class TVmControllerBand : public TVmCustomBand {
    Q_OBJECT
    Q_PROPERTY(vp::Component* Master READ Master WRITE SetMaster)

public:
    explicit TVmControllerBand(vp::Component* owner);
    ~TVmControllerBand() override;

    TVmController* Controller() const { return m_controller; }
    vp::Component* Master() const { return m_master; }
    // Refused when following the masters from `master` through controller bands comes back to
    // this band; the band itself is ignored.
    virtual void SetMaster(vp::Component* master);
    void SetOwnerReport(TCustomVellum* report) override;

protected:
    virtual TVmController* CreateController();
    void Notification(vp::Component* component, vp::Operation operation) override;

private:
    TVmController* m_controller = nullptr;
    vp::WatchedRef<vp::Component> m_master{this, vp::WatchRelease::Never};
};

class TVmSubDetail;

// The header and footer switches of a sub-detail.
class TVmSubDetailGroupBands : public vp::Persistent {
    Q_OBJECT
    Q_PROPERTY(bool HasHeader READ HasHeader WRITE SetHasHeader STORED false)
    Q_PROPERTY(bool HasFooter READ HasFooter WRITE SetHasFooter STORED false)

public:
    explicit TVmSubDetailGroupBands(TVmSubDetail* owner);
    bool HasHeader() const;
    void SetHasHeader(bool on);
    bool HasFooter() const;
    void SetHasFooter(bool on);

private:
    TVmSubDetail* m_owner;
};

// The detail band of a nested dataset.
class TVmSubDetail : public TVmControllerBand {
    Q_OBJECT
    Q_PROPERTY(TVmSubDetailGroupBands* Bands READ Bands)
    Q_PROPERTY(vp::DataSet* DataSet READ DataSet WRITE SetDataSet)
    Q_PROPERTY(TVmCustomBand* FooterBand READ FooterBand WRITE SetFooterBand)
    Q_PROPERTY(TVmCustomBand* HeaderBand READ HeaderBand WRITE SetHeaderBand)
    Q_PROPERTY(bool PrintBefore READ PrintBefore WRITE SetPrintBefore)
    Q_PROPERTY(bool PrintIfEmpty READ PrintIfEmpty WRITE SetPrintIfEmpty)
    VM_DEFAULT(DataSet, "")
    VM_DEFAULT(FooterBand, "")
    VM_DEFAULT(HeaderBand, "")
    VM_DEFAULT(PrintBefore, "false")
    VM_DEFAULT(PrintIfEmpty, "true")

public:
    explicit TVmSubDetail(vp::Component* owner);
    ~TVmSubDetail() override;

    TVmSubDetailGroupBands* Bands() const { return m_bands; }
    vp::DataSet* DataSet() const;
    void SetDataSet(vp::DataSet* dataSet);
    TVmCustomBand* HeaderBand() const;
    // Makes the band a group header.
    void SetHeaderBand(TVmCustomBand* band);
    TVmCustomBand* FooterBand() const;
    // Makes the band a group footer.
    void SetFooterBand(TVmCustomBand* band);
    bool PrintBefore() const;
    void SetPrintBefore(bool on);
    bool PrintIfEmpty() const;
    void SetPrintIfEmpty(bool on);
    TVmOnNeedDataEvent& OnNeedData();

private:
    TVmSubDetailGroupBands* m_bands;
};

// A group header: its expression's change of value starts a new group.
class TVmGroup : public TVmCustomBand {
    Q_OBJECT
    Q_PROPERTY(QString Expression READ Expression WRITE SetExpression)
    Q_PROPERTY(TVmBand* FooterBand READ FooterBand WRITE SetFooterBand)
    Q_PROPERTY(vp::Component* Master READ Master WRITE SetMaster)
    Q_PROPERTY(bool ReprintOnNewPage READ ReprintOnNewPage WRITE SetReprintOnNewPage)
    VM_DEFAULT(Expression, "")
    VM_DEFAULT(FooterBand, "")
    VM_DEFAULT(ReprintOnNewPage, "false")

public:
    explicit TVmGroup(vp::Component* owner);
    ~TVmGroup() override;

    QString Expression() const { return m_expression; }
    void SetExpression(const QString& expression) { m_expression = expression; }
    TVmBand* FooterBand() const { return m_footerBand; }
    // Makes the band a group footer.
    void SetFooterBand(TVmBand* band);
    vp::Component* Master() const { return m_master; }
    // Only a report or a controller band is taken.
    void SetMaster(vp::Component* master);
    bool ReprintOnNewPage() const { return m_reprintOnNewPage; }
    void SetReprintOnNewPage(bool on) { m_reprintOnNewPage = on; }

    void SetOwnerReport(TCustomVellum* report) override;

    // Group state of the record loop.
    TVmEvaluator* GroupEvaluator() const { return m_evaluator.get(); }
    TVmEvResult LastValue;
    bool HasValue = false;
    bool BreakFlag = false;
    bool HeaderOpen = false;
    int HeaderPage = 1;

protected:
    void Notification(vp::Component* component, vp::Operation operation) override;

private:
    QString m_expression;
    std::unique_ptr<TVmEvaluator> m_evaluator;
    vp::WatchedRef<TVmBand> m_footerBand{this, vp::WatchRelease::Never};
    vp::WatchedRef<vp::Component> m_master{this, vp::WatchRelease::Never};
    bool m_reprintOnNewPage = false;
};

// ---------------------------------------------------------------------------------------------
// Report
// ---------------------------------------------------------------------------------------------

// The report's switches for its standard bands, each bound to a band type through an index.
class TVellumBands : public vp::Persistent {
    Q_OBJECT
    Q_PROPERTY(bool HasTitle READ HasTitle WRITE SetHasTitle STORED false)
    Q_PROPERTY(bool HasPageHeader READ HasPageHeader WRITE SetHasPageHeader STORED false)
    Q_PROPERTY(bool HasColumnHeader READ HasColumnHeader WRITE SetHasColumnHeader STORED false)
    Q_PROPERTY(bool HasDetail READ HasDetail WRITE SetHasDetail STORED false)
    Q_PROPERTY(bool HasPageFooter READ HasPageFooter WRITE SetHasPageFooter STORED false)
    Q_PROPERTY(bool HasSummary READ HasSummary WRITE SetHasSummary STORED false)

public:
    explicit TVellumBands(TCustomVellum* report);

    // The first band in band order of the type bound to `index` (1 title, 2 page header,
    // 3 column header, 4 detail, 6 page footer, 7 summary); none for other indexes.
    TVmCustomBand* BandByIndex(int index) const;
    bool GetBand(int index) const { return BandByIndex(index) != nullptr; }
    void SetBand(int index, bool on);

    bool HasTitle() const { return GetBand(1); }
    void SetHasTitle(bool on) { SetBand(1, on); }
    bool HasPageHeader() const { return GetBand(2); }
    void SetHasPageHeader(bool on) { SetBand(2, on); }
    bool HasColumnHeader() const { return GetBand(3); }
    void SetHasColumnHeader(bool on) { SetBand(3, on); }
    bool HasDetail() const { return GetBand(4); }
    void SetHasDetail(bool on) { SetBand(4, on); }
    bool HasPageFooter() const { return GetBand(6); }
    void SetHasPageFooter(bool on) { SetBand(6, on); }
    bool HasSummary() const { return GetBand(7); }
    void SetHasSummary(bool on) { SetBand(7, on); }

private:
    TCustomVellum* m_report;
};

// The paper a new report starts with.
struct TVmDefaultPaper {
    TVmPaperSize PaperSize;
    TPrinterOrientation Orientation;
};

// The report engine: owns its page, frame, band switches, main controller and band order.
class TCustomVellum : public TVmBasePanel {
    Q_OBJECT
    Q_PROPERTY(TVellumBands* Bands READ Bands)
    Q_PROPERTY(QStringList Description READ Description WRITE SetDescription)
    Q_PROPERTY(TVmEvEnvironment* Functions READ Functions)
    Q_PROPERTY(VmEngine::TVellumOptions Options READ Options WRITE SetOptions)
    Q_PROPERTY(TVmPage* Page READ Page)
    Q_PROPERTY(bool PrintIfEmpty READ PrintIfEmpty WRITE SetPrintIfEmpty)
    Q_PROPERTY(TVellumPrinterSettings* PrinterSettings READ PrinterSettings)
    Q_PROPERTY(QString ReportTitle READ ReportTitle WRITE SetReportTitle)
    Q_PROPERTY(bool ShowProgress READ ShowProgress WRITE SetShowProgress)
    Q_PROPERTY(bool SnapToGrid READ SnapToGrid WRITE SetSnapToGrid)
    Q_PROPERTY(VmEngine::TVmUnit Units READ Units WRITE SetUnits)
    Q_PROPERTY(int Zoom READ Zoom WRITE SetZoom)
    VM_DEFAULT(Options, "FirstPageHeader|LastPageFooter")
    VM_DEFAULT(PrintIfEmpty, "true")
    VM_DEFAULT(ReportTitle, "")
    VM_DEFAULT(ShowProgress, "true")
    VM_DEFAULT(SnapToGrid, "true")
    VM_DEFAULT(Zoom, "100")

public:
    explicit TCustomVellum(vp::Component* owner);
    ~TCustomVellum() override;

    // Where a new report takes its paper from: by default the default printer's, asked
    // through a temporary output device, or without printers the locale's (LocaleDefaultPaper:
    // Letter for U.S. measurement, A4 otherwise). A new report's orientation is portrait
    // whatever this answers. May be replaced by tests; not synchronised.
    static std::function<TVmDefaultPaper()> DefaultPaper;
    static TVmDefaultPaper LocaleDefaultPaper();
    // Shows the design-time message of a refused circular link; a designer sets it. Library
    // code never shows windows itself.
    static std::function<void(const QString&)> DesignMessage;
    // A form designer's unique-naming service, used for bands created while designing.
    static std::function<QString(const QString&)> DesignerUniqueName;

    TVellumBands* Bands() const { return m_bands; }
    TVmPage* Page() const { return m_page; }
    // Named values and expressions of every expression in the report; starts with PAGENUMBER,
    // COLUMNNUMBER and REPORTTITLE.
    TVmEvEnvironment* Functions() const { return m_functions; }
    QStringList Description() const { return m_description; }
    void SetDescription(const QStringList& lines) { m_description = lines; }
    TVellumOptions Options() const { return m_options; }
    void SetOptions(TVellumOptions options) { m_options = options; }
    bool PrintIfEmpty() const;
    virtual void SetPrintIfEmpty(bool on);
    QString ReportTitle() const { return m_reportTitle; }
    void SetReportTitle(const QString& title) { m_reportTitle = title; }
    bool ShowProgress() const { return m_showProgress; }
    void SetShowProgress(bool on) { m_showProgress = on; }
    bool SnapToGrid() const { return m_snapToGrid; }
    void SetSnapToGrid(bool on) { m_snapToGrid = on; }
    TVmUnit Units() const;
    // The page's units, then those of every band and its printables, then those of the
    // printables placed directly on the report.
    virtual void SetUnits(TVmUnit units);
    // Values outside 1 to 300 are ignored.
    void SetZoom(int zoom) override;

    TVmCustomController* MainController() const { return m_mainController; }
    const std::vector<TVmCustomBand*>& BandOrder() const { return m_bandOrder; }

    // Creates a band of the type, named from the type's base name, owned by the report's owner
    // (or the report) and placed on the report.
    TVmBand* AddBand(TVmBandType type);
    void ReorderBands();
    void ArrangeBands();
    // Adds `band`, unless it is there or going, and the chain of child bands that continue it.
    void RegisterBand(std::vector<TVmCustomBand*>& order, TVmCustomBand* band) const;
    // Title, headers, footers, summary and overlay span the printable width; the rest, and
    // child bands of them, are as wide as a column. A child band is as wide as its parent.
    static bool IsFullWidthBand(TVmCustomBand* band);

    // Text measurement on a screen-compatible reference context, in pixels; 0 when it fails.
    int ReferenceTextWidth(const vp::FontSpec& font, const QString& text) const;
    int ReferenceTextHeight(const vp::FontSpec& font, const QString& text) const;

    // Hands the standard bands to the main controller; nothing at this level.
    virtual void AssignStandardBands() {}
    virtual void RunControllers();

    TVellumPrinterSettings* PrinterSettings() const { return m_printerSettings; }

    // Page composition.
    void EmitBand(TVmCustomBand* band);
    int SpaceLeft() const;
    void AdvanceColumn();
    // A page break like an automatic one: the next page starts with its page header, column
    // header and reprinted group headers, in column 1. Ignored outside a run and while a page
    // or column is being started.
    void StartNewPage();
    void EndCurrentPage();
    void ForcePageBreak();
    void ForceColumnBreak();
    void ComputePageFooterHeight();
    // Set while a column or page change prints its headers and footers: those print where
    // the cursor stands, so that a header with no room cannot start changes without end.
    bool InColumnChange() const { return m_columnChange > 0; }
    // Printables placed directly on the report, in child order.
    std::vector<TVmPrintable*> ReportPrintables() const;

    // One run into OutputDevice. Appending continues the document a composite report opened,
    // from the cursor and page counter the caller set.
    void GeneratePages(bool appending);
    void ApplyPrinterSettings();
    // A fresh device for the next run, replacing the one the report made before; false while
    // a run is in progress.
    bool NewOutputDevice();
    // Runs the report straight to the printer; nothing when no printer is installed.
    void PrintDirect();
    // Runs the report into `filter` instead of pages: the filter receives every laid-out text
    // and writes its file. The report's device, its pages and DrawPass are left as they were,
    // also when the run fails.
    void ExportReport(TVmExportFilter* filter);
    void CancelRun();

    // Shows the circular-link message when designing; silent otherwise.
    void CircularLinkRefused() const;

    // Events.
    TVmReportBeforePrintEvent BeforePrint;
    TVmAfterPrintEvent AfterPrint;
    TVmAfterPreviewEvent AfterPreview;
    TVmNotifyEvent OnStartPage;
    TVmNotifyEvent OnEndPage;
    TVmOnNeedDataEvent OnNeedData;
    TNotifyEvent OnPreview;

    // Run state, read and written by the engine and by printables.
    std::atomic<bool> Busy{false};
    std::atomic<bool> CancelRequested{false};
    int CursorX = 0;
    int CursorY = -1;
    int ColumnIndex = 1;
    int ColumnTopY = 0;
    int PageCounter = 0;
    long double PageFooterHeight = 0;
    bool DrawPass = true;
    TVmExportFilter* ExportTarget = nullptr;
    bool OnLastPage = false;
    bool SkipNextPageBreak = false;
    bool ColumnBreakArmed = false;
    // Datasets gathered for a run; exists only during one.
    std::unique_ptr<TVmDataSetList> RunDataSets;
    TVmPrinter* OutputDevice = nullptr;

protected:
    // Replaces the main controller; the report owns it.
    void SetMainController(TVmCustomController* controller);
    void ControlInserted(vp::Control* child) override;
    void ControlRemoved(vp::Control* child) override;
    void BoundsChanged(const QRect& old) override;
    void Loaded() override;
    TVmUnit PanelUnits() const override { return Units(); }
    TCustomVellum* PanelReport() const override { return const_cast<TCustomVellum*>(this); }

private:
    friend class TVmCustomBand;
    // Ends the current page and starts the next; AdvanceColumn's part of a page change.
    void BeginNextPage();

    struct Registration;
    // Lookups of the reorder in progress, so that registering stays linear in the bands.
    Registration* m_registration = nullptr;
    TVmPage* m_page = nullptr;
    TVellumBands* m_bands;
    TVmEvEnvironment* m_functions;
    // Screen-compatible context for text measurement; measuring selects fonts into it.
    std::unique_ptr<vp::NullCanvas> m_reference;
    TVmCustomController* m_mainController = nullptr;
    std::vector<TVmCustomBand*> m_bandOrder;
    TVellumPrinterSettings* m_printerSettings;
    // The device NewOutputDevice made; OutputDevice may point elsewhere.
    std::unique_ptr<TVmPrinter> m_ownedDevice;
    int m_columnChange = 0;
    // Height of the page footers as the run started: where each page's footer goes, also after
    // a bottom-aligned summary stopped reserving room for the last one.
    long double m_footerReserve = 0;
    // Lowest point any band reached on the current page, for a full-width band that follows
    // several columns.
    int m_pageContentBottom = 0;
    // Set while a full-width band prints in a report with several columns: it has no next
    // column to move to, only the next page.
    bool m_spanningColumns = false;
    // Where the current column's content starts, below the headers its start printed.
    int m_columnBodyTop = 0;
    // The printing paper's length as laid out: the sheet's length in portrait, its width in
    // landscape.
    long double LayoutPaperLength() const;
    // The room a band would find at the top of the next page, below its page and column
    // headers as designed.
    int FreshPageRoom() const;
    TVmEvElement* m_pageNumber = nullptr;
    TVmEvElement* m_columnNumber = nullptr;
    QStringList m_description;
    QString m_reportTitle;
    TVellumOptions m_options = TVellumOptions(FirstPageHeader | LastPageFooter);
    bool m_showProgress = true;
    bool m_snapToGrid = true;
};

// The report component used on forms; its main controller walks `DataSet`.
class TVellum : public TCustomVellum {
    Q_OBJECT
    Q_PROPERTY(vp::DataSet* DataSet READ DataSet WRITE SetDataSet)
    VM_DEFAULT(DataSet, "")

public:
    explicit TVellum(vp::Component* owner);

    TVmController* Controller() const;
    vp::DataSet* DataSet() const;
    void SetDataSet(vp::DataSet* dataSet);

    // Records of the report's dataset, as the progress and the record-count printables see
    // them: 1 when there is no open dataset or counting fails.
    int RecordCount() const;

    // Title band as header, detail band as detail, summary band as footer.
    void AssignStandardBands() override;
    void RunControllers() override;
};

// ---------------------------------------------------------------------------------------------
// Printables
// ---------------------------------------------------------------------------------------------

// Base of everything printed inside a band or directly on a report. Holds the size in report
// units, the frame and the placement in the band; prints only its frame.
class TVmPrintable : public vp::Control {
    Q_OBJECT
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(TVmFrame* Frame READ Frame)
    Q_PROPERTY(TVmPrintableSize* Size READ Size)
    VM_DEFAULT(Enabled, "true")

public:
    explicit TVmPrintable(vp::Component* owner);
    ~TVmPrintable() override;

    bool Enabled() const { return ControlEnabled(); }
    void SetEnabled(bool on) { SetControlEnabled(on); }
    TVmFrame* Frame() const { return m_frame; }
    TVmPrintableSize* Size() const { return m_size; }
    TAlignment Alignment() const { return m_alignment; }
    virtual void SetAlignment(TAlignment alignment);
    bool AlignToBand() const { return m_alignToBand; }
    void SetAlignToBand(bool on);
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool on);
    int Zoom() const { return m_size->Zoom(); }
    void SetZoom(int zoom);

    TCustomVellum* OwnerReport() const { return m_ownerReport; }
    void SetOwnerReport(TCustomVellum* report);
    bool PrintActive() const { return m_printActive; }
    TVmPrinter* OutputDevice() const { return m_outputDevice; }
    // False asks the band to print the printable again on the next column or page.
    bool PrintComplete = true;
    // Whether the last PrintAt of an unfinished printable printed any of its content. The band
    // sets it false before each call; a printable that continues over pages sets it when it
    // made progress. A continuation that makes none on a fresh column ends the printable.
    bool PrintAdvanced = false;

    // A visible printable that is not enabled does not print.
    virtual bool IsPrintEnabled() const;
    virtual void AlignInBand();
    virtual void BeginPrinting();
    // Offsets in 0.1 mm: the band's top-left corner, or the paper's for a printable placed on
    // the report.
    virtual void PrintAt(int x, int y);
    // Code 2: the band changed its size. Other codes are for descendants.
    virtual void ReportNotify(QObject* sender, int code);
    virtual void EndPrinting();

    void SetBounds(int left, int top, int width, int height) override;
    void SetParent(vp::Control* parent) override;

    // The neutral design-surface look in client pixels: white box unless transparent, corner
    // marks and the frame. Nothing while printing.
    virtual void PaintDesign(vp::Canvas& canvas) const;

protected:
    void Loaded() override;

private:
    bool m_aligning = false;
    TAlignment m_alignment = taLeftJustify;
    bool m_alignToBand = false;
    TVmFrame* m_frame;
    bool m_printActive = false;
    TCustomVellum* m_ownerReport = nullptr;
    TVmPrinter* m_outputDevice = nullptr;
    TVmPrintableSize* m_size;
    bool m_transparent = false;
    int m_loadedBounds[4] = {0, 0, 0, 0};
};
