#include "library/Vellum/Vellum.h"

#include "platform/core/Locale.h"
#include "platform/draw/NullCanvas.h"
#include "platform/gui/Printer.h"
#include "platform/core/Rounding.h"
#include "library/Vm3Const/Vm3Const.h"
#include "platform/core/LengthUnits.h"

#include <QFont>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------------------------
// TVellumBands
// ---------------------------------------------------------------------------------------------

namespace {

// The band type each switch index stands for; index 5 stands for none.
std::optional<TVmBandType> TypeOfIndex(int index)
{
    switch (index) {
    case 1: return rbTitle;
    case 2: return rbPageHeader;
    case 3: return rbColumnHeader;
    case 4: return rbDetail;
    case 6: return rbPageFooter;
    case 7: return rbSummary;
    default: return std::nullopt;
    }
}

}  // namespace

TVellumBands::TVellumBands(TCustomVellum* report) : vp::Persistent(report), m_report(report) {}

TVmCustomBand* TVellumBands::BandByIndex(int index) const
{
    std::optional<TVmBandType> type = TypeOfIndex(index);
    if (!type)
        return nullptr;
    for (TVmCustomBand* b : m_report->BandOrder())
        if (b->BandType() == *type && !b->IsDestroying())
            return b;
    return nullptr;
}

void TVellumBands::SetBand(int index, bool on)
{
    std::optional<TVmBandType> type = TypeOfIndex(index);
    if (!type)
        return;
    TVmCustomBand* band = BandByIndex(index);
    if (on && !band)
        m_report->AddBand(*type);
    else if (!on && band)
        delete band;
}

// ---------------------------------------------------------------------------------------------
// TCustomVellum
// ---------------------------------------------------------------------------------------------

TVmDefaultPaper TCustomVellum::LocaleDefaultPaper()
{
    const bool us = vp::CurrentLocale().measurement == vp::MeasurementSystem::US;
    return {us ? TVmPaperSize::Letter : TVmPaperSize::A4, poPortrait};
}

namespace {

// The default printer's current paper and orientation, asked through an output device made for
// the question; the locale's paper when there is no printer or its paper has no table entry.
TVmDefaultPaper DefaultPrinterPaper()
{
    TVmDefaultPaper paper = TCustomVellum::LocaleDefaultPaper();
    const TVmPrinter probe;
    if (!probe.PrinterAvailable())
        return paper;
    const TVmPaperSize size = probe.PaperSize();
    if (size == TVmPaperSize::Default || size == TVmPaperSize::Custom)
        return paper;
    paper.PaperSize = size;
    // The device's settings keep no orientation of their own; the driver's mode has it.
    const vp::DeviceMode mode = probe.Device()->GetDeviceMode();
    const bool landscape = (mode.Fields & vp::DM_ORIENTATION) && mode.Orientation == vp::DMORIENT_LANDSCAPE;
    paper.Orientation = landscape ? poLandscape : poPortrait;
    return paper;
}

}  // namespace

std::function<TVmDefaultPaper()> TCustomVellum::DefaultPaper = &DefaultPrinterPaper;
std::function<void(const QString&)> TCustomVellum::DesignMessage;
std::function<QString(const QString&)> TCustomVellum::DesignerUniqueName;

TCustomVellum::TCustomVellum(vp::Component* owner)
    : TVmBasePanel(owner), m_bands(new TVellumBands(this)), m_functions(new TVmEvEnvironment(this)),
      m_reference(std::make_unique<vp::NullCanvas>(vp::units::StandardDpi)),
      m_printerSettings(new TVellumPrinterSettings(this))
{
    m_functions->Define(QStringLiteral("PAGENUMBER"), QStringLiteral("0"));
    m_functions->Define(QStringLiteral("COLUMNNUMBER"), QStringLiteral("0"));
    m_functions->Define(QStringLiteral("REPORTTITLE"), QStringLiteral("''"));

    SetParentFontFlag(false);
    vp::FontSpec font;  // Arial, 10 points
    // Japanese systems keep the platform's font: Arial has no Japanese glyphs.
    if (vp::CurrentLocale().primaryLanguageJapanese && qGuiApp) {
        font.name = QGuiApplication::font().family();
        if (QGuiApplication::font().pointSizeF() > 0)
            font.size = QGuiApplication::font().pointSizeF();
    }
    ControlFont()->SetSpec(font);
    SetParentFontFlag(false);

    m_mainController = new TVmCustomController(this);
    m_mainController->SetOwnerReport(this);

    m_page = new TVmPage(this);
    // Only the paper size comes from the printer: the orientation stays portrait, so that a
    // stored design, which leaves a portrait orientation out, loads the same on every machine.
    if (DefaultPaper)
        m_page->SetPaperSize(DefaultPaper().PaperSize);
    m_page->SyncControl();
}

TCustomVellum::~TCustomVellum()
{
    // A worker still preparing pages uses the report: it stops before anything goes.
    StopThread();
    BeginDestroy();
    // The bands go while the report is whole: they leave the band order as they go.
    while (ControlCount() > 0)
        delete Controls(ControlCount() - 1);
    m_bandOrder.clear();
}

void TCustomVellum::SetMainController(TVmCustomController* controller)
{
    if (!controller || controller == m_mainController)
        return;
    const bool printIfEmpty = m_mainController ? m_mainController->PrintIfEmpty() : true;
    delete m_mainController;
    m_mainController = controller;
    m_mainController->SetOwnerReport(this);
    m_mainController->SetPrintIfEmpty(printIfEmpty);
}

bool TCustomVellum::PrintIfEmpty() const
{
    return m_mainController ? m_mainController->PrintIfEmpty() : true;
}

void TCustomVellum::SetPrintIfEmpty(bool on)
{
    if (m_mainController)
        m_mainController->SetPrintIfEmpty(on);
}

TVmUnit TCustomVellum::Units() const
{
    return m_page ? m_page->Units() : VmInitialUnits();
}

void TCustomVellum::SetUnits(TVmUnit units)
{
    if (!m_page)
        return;
    m_page->SetUnits(units);
    for (TVmCustomBand* band : std::vector<TVmCustomBand*>(m_bandOrder)) {
        band->Size()->SetUnits(units);
        for (vp::Control* child : band->ControlList())
            if (TVmPrintableSize* size = PrintableSizeOf(child))
                size->SetUnits(units);
        band->Invalidate();
    }
    for (vp::Control* child : ControlList())
        if (TVmPrintableSize* size = PrintableSizeOf(child))
            size->SetUnits(units);
}

void TCustomVellum::SetZoom(int zoom)
{
    if (zoom < 1 || zoom > 300)
        return;
    TVmBasePanel::SetZoom(zoom);
    if (m_page) {
        m_page->SetZoom(zoom);
        m_page->SyncControl();
    }
    ArrangeBands();
}

TVmBand* TCustomVellum::AddBand(TVmBandType type)
{
    vp::Component* owner = Owner() ? Owner() : this;
    auto* band = new TVmBand(owner);
    band->SetBandType(type);
    const QString base = band->BandBaseName();
    if (IsDesigning() && DesignerUniqueName)
        band->SetName(DesignerUniqueName(base.startsWith(QLatin1Char('T'))
                                             ? QLatin1Char('T') + base
                                             : base));
    else
        band->SetName(vp::Component::MakeUniqueName(owner, base));
    if (IsDesigning())
        band->SetDesigning(true);
    band->SetParent(this);
    return band;
}

void TCustomVellum::CircularLinkRefused() const
{
    if (IsDesigning() && DesignMessage)
        DesignMessage(Vm3Const().common.CircularLinking);
}

void TCustomVellum::ControlInserted(vp::Control* child)
{
    TVmBasePanel::ControlInserted(child);
    auto* band = qobject_cast<TVmCustomBand*>(child);
    if (!band)
        return;
    if (std::find(m_bandOrder.begin(), m_bandOrder.end(), band) == m_bandOrder.end())
        m_bandOrder.push_back(band);
    band->SetOwnerReport(this);
    band->Size()->SetUnits(Units());
    band->SetZoom(m_zoom);
    if (!IsDestroying()) {
        ReorderBands();
        ArrangeBands();
    }
}

void TCustomVellum::ForgetBand(TVmCustomBand* band)
{
    m_bandOrder.erase(std::remove(m_bandOrder.begin(), m_bandOrder.end(), band),
                      m_bandOrder.end());
}

void TCustomVellum::ControlRemoved(vp::Control* child)
{
    auto* band = qobject_cast<TVmCustomBand*>(child);
    if (!band)
        return;
    m_bandOrder.erase(std::remove(m_bandOrder.begin(), m_bandOrder.end(), band),
                      m_bandOrder.end());
    band->SetOwnerReport(nullptr);
    if (!IsDestroying()) {
        ReorderBands();
        ArrangeBands();
    }
}

void TCustomVellum::BoundsChanged(const QRect& old)
{
    Q_UNUSED(old);
    if (!m_page || m_page->LayoutGuard() || IsLoading() || IsDestroying())
        return;
    m_page->TakeControlBounds();
    ArrangeBands();
}

void TCustomVellum::Loaded()
{
    TVmBasePanel::Loaded();
    if (m_page) {
        // A named paper size fixes the page's width and length, whichever came first in the
        // stored form; a custom size keeps the stored ones, and so does the default paper,
        // which would otherwise change with the machine the design is opened on.
        if (m_page->PaperSize() != TVmPaperSize::Custom && m_page->PaperSize() != TVmPaperSize::Default)
            m_page->SetPaperSize(m_page->PaperSize());
        m_page->Loaded();
    }
    ReorderBands();
    ArrangeBands();
}

// ---------------------------------------------------------------------------------------------
// Reference text measurement
// ---------------------------------------------------------------------------------------------

// The reference context measures at 96 pixels per inch whatever the screen, so that measured
// widths do not depend on the machine. Fonts need the application's font database: without
// an application object measuring fails.
int TCustomVellum::ReferenceTextWidth(const vp::FontSpec& font, const QString& text) const
{
    if (!qGuiApp || font.size == 0)
        return 0;
    m_reference->SetFont(font);
    return m_reference->TextWidth(text) + 1;
}

int TCustomVellum::ReferenceTextHeight(const vp::FontSpec& font, const QString& text) const
{
    Q_UNUSED(text);  // the line height does not depend on the text
    if (!qGuiApp || font.size == 0)
        return 0;
    m_reference->SetFont(font);
    return m_reference->TextHeight(QStringLiteral("A"));
}

// ---------------------------------------------------------------------------------------------
// TVellum
// ---------------------------------------------------------------------------------------------

TVellum::TVellum(vp::Component* owner) : TCustomVellum(owner)
{
    SetMainController(new TVmController(this));
}

TVmController* TVellum::Controller() const
{
    return static_cast<TVmController*>(MainController());
}

vp::DataSet* TVellum::DataSet() const
{
    return Controller()->DataSet();
}

void TVellum::SetDataSet(vp::DataSet* dataSet)
{
    Controller()->SetDataSet(dataSet);
}

int TVellum::RecordCount() const
{
    vp::DataSet* data = DataSet();
    if (!data || !data->Active())
        return 1;
    try {
        return data->RecordCount();
    } catch (const std::exception&) {
        return 1;
    }
}

void TVellum::AssignStandardBands()
{
    TVmController* c = Controller();
    c->SetHeaderBand(Bands()->BandByIndex(1));
    c->SetDetailBand(Bands()->BandByIndex(4));
    c->SetFooterBand(Bands()->BandByIndex(7));
}
