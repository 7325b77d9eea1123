#include "demo/app/MainWindow.h"

#include "demo/app/ErrorText.h"
#include "demo/app/Logo.h"
#include "library/VmDesignView/VmDesignViewWindow.h"
#include "library/Vellum/Vellum.h"
#include "library/Vellum/VmCompositeReport.h"
#include "library/Vm3Const/Vm3Const.h"
#include "library/VmExport/VmExport.h"
#include "library/VmPrev/VmPrev.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <stdexcept>

namespace {

const char* const kListEntry = "list";
const char* const kCompositeEntry = "composite";

// One row of the catalogue: its radio button, where it sits in the group box, and the form
// whose report it selects (or the list example, or the composite).
struct CatalogueEntry {
    const char* button;
    int top;
    int width;
    const char* caption;
    const char* report;
};

const CatalogueEntry kCatalogue[] = {
    {"rbAbout", 15, 179, "VM3DEMO History", "TfrmHistory"},
    {"rbCreateList", 32, 179, "VmCreatelist() example", kListEntry},
    {"rbBasicMD", 49, 197, "Basic Master/Detail example", "TfrmBasicMD"},
    {"rbMasterDetail", 66, 179, "Master/Detail example", "TfrmMasterDetail"},
    {"rbImage", 83, 179, "List report with bitmaps", "TfrmImageRpt"},
    {"rbExprMemo", 101, 179, "ExprMemo example", "TfrmExprmemo"},
    {"rbFormLetter", 118, 179, "Form Letter example", "TfrmFormLetter"},
    {"rbComposite", 135, 179, "Composite Report", kCompositeEntry},
    {"rbNeedData", 152, 179, "OnNeedData example", "TfrmNeedData"},
    {"rbGrouping", 169, 179, "Grouping and subtotaling", "TfrmGrouping"},
};

QString AppTitle()
{
    return QStringLiteral("Vellum 3 Demo");
}

// The window's own face: a plain sans serif at 8 points.
QFont WindowFont()
{
    QFont font(QStringLiteral("Sans Serif"), 8);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QFont ArialBold(int pixels)
{
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixels);
    font.setBold(true);
    return font;
}

QLabel* AddLabel(QWidget* parent, const char* name, const QString& text, int left, int top)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->move(left, top);
    label->adjustSize();
    return label;
}

QPushButton* AddButton(QWidget* parent, const char* name, const QString& caption, const QRect& bounds)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(bounds);
    return button;
}

}  // namespace

TfrmVm3Demo::TfrmVm3Demo(std::unique_ptr<TDemoDialogs> dialogs, QWidget* parent)
    : QWidget(parent)
    , m_dialogs(dialogs ? std::move(dialogs) : StandardDemoDialogs())
    , m_components(std::make_unique<vp::Component>())
{
    setObjectName(QStringLiteral("frmVm3Demo"));
    m_components->SetName(QStringLiteral("frmVm3Demo"));
    BuildControls();

    // The window's non-visual components. The filters offer their formats in every preview
    // while they exist.
    (new TVmTextFilter(m_components.get()))->SetName(QStringLiteral("VmTextFilter1"));
    auto* csv = new TVmCSVFilter(m_components.get());
    csv->SetName(QStringLiteral("VmCSVFilter1"));
    csv->SetSeparator(QLatin1Char(','));
    (new TVmHTMLFilter(m_components.get()))->SetName(QStringLiteral("VmHTMLFilter1"));
    m_composite = new TVmCompositeReport(m_components.get());
    m_composite->SetName(QStringLiteral("VmCompositeReport1"));
    m_composite->SetOptions(TVellumOptions(FirstPageHeader | LastPageFooter));
    m_composite->PrinterSettings()->SetCopies(1);
    m_composite->PrinterSettings()->SetDuplex(false);
    m_composite->PrinterSettings()->SetFirstPage(0);
    m_composite->PrinterSettings()->SetLastPage(0);
    m_composite->PrinterSettings()->SetPaperOrientation(poPortrait);
    m_composite->PrinterSettings()->SetPaperSize(TVmPaperSize::Letter);
    m_composite->SetReportTitle(QStringLiteral("Composite Report"));
    m_composite->OnAddReports = [this](QObject* sender) { VmCompositeReport1AddReports(sender); };

    // The application's hidden forms, in the order it creates them.
    m_forms = std::make_unique<TDemoReportForms>();

    // Every standard preview that opens covers the screen.
    PreviewWindowCreated() = [this](TVmStandardPreview* window) { CoverScreen(window); };

    FormCreate();
}

TfrmVm3Demo::~TfrmVm3Demo()
{
    PreviewWindowCreated() = nullptr;
    ClosePreviews();
    // Reports of the list example before the forms and the components: the report of a run
    // still in progress stops its worker as it goes.
}

QString TfrmVm3Demo::CaptionText()
{
    return QStringLiteral("Vellum 3 Standard Demo for Qt %1").arg(QT_VERSION_MAJOR);
}

QString TfrmVm3Demo::VersionText()
{
    // "Version" and the product version from its first blank on: "Vellum 3.0.9" reads
    // "Version 3.0.9".
    const QString product = Vm3Const().common.ProductVersion;
    const qsizetype blank = product.indexOf(QLatin1Char(' '));
    return QStringLiteral("Version") + (blank < 0 ? QString() : product.mid(blank).left(99));
}

QString TfrmVm3Demo::FiltersText()
{
    return QStringLiteral("When an export filter control is dropped on a form, it's added to all of the previews");
}

QString TfrmVm3Demo::CompositeText()
{
    return QStringLiteral("The composite control can be used to link several reports together as a single report.");
}

void TfrmVm3Demo::BuildControls()
{
    setWindowTitle(CaptionText());
    setFont(WindowFont());
    // The layout is in fixed pixels, as the window was drawn.
    setFixedSize(570, 306);

    auto* logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("Image2"));
    logo->setGeometry(6, 6, 47, 47);
    logo->setPixmap(DemoLogo());

    QLabel* product = AddLabel(this, "Label1", QStringLiteral("Vellum"), 56, 4);
    product->setFont(ArialBold(29));
    product->setGeometry(56, 4, 174, 34);
    m_versionLabel = AddLabel(this, "VersionLbl", QStringLiteral("Version 3.0"), 236, 18);
    m_versionLabel->setFont(ArialBold(13));
    m_versionLabel->setGeometry(236, 18, 70, 16);
    AddLabel(this, "Label5", QStringLiteral("Demo version 3.1.0 July 13, 1999"), 56, 50);

    m_groupBox = new QGroupBox(QStringLiteral("Select a Report"), this);
    m_groupBox->setObjectName(QStringLiteral("GroupBox1"));
    m_groupBox->setGeometry(7, 64, 538, 193);
    for (const CatalogueEntry& entry : kCatalogue) {
        auto* button = new QRadioButton(QString::fromLatin1(entry.caption), m_groupBox);
        button->setObjectName(QString::fromLatin1(entry.button));
        button->setGeometry(4, entry.top, entry.width, 17);
        const char* report = entry.report;
        connect(button, &QRadioButton::clicked, this, [this, report] {
            Select(ReportOfEntry(report), QString::fromLatin1(report));
        });
        m_catalogue.push_back(button);
    }
    m_description = new QPlainTextEdit(m_groupBox);
    m_description->setObjectName(QStringLiteral("Description"));
    m_description->setGeometry(207, 16, 322, 153);
    m_description->setReadOnly(true);
    m_description->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    QLabel* previewLabel = AddLabel(this, "Label4", QStringLiteral("Preview type"), 24, 272);
    previewLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_previewType = new QComboBox(this);
    m_previewType->setObjectName(QStringLiteral("cbPreview"));
    m_previewType->setGeometry(89, 268, 265, m_previewType->sizeHint().height());
    m_previewType->addItems({QStringLiteral("Standard modeless preview (non-threaded)"),
                             QStringLiteral("Modal (runs in a thread)"),
                             QStringLiteral("Modeless  (runs in a thread)")});
    // Right-justified: the caption ends where it did at the drawn size, whatever the face.
    previewLabel->adjustSize();
    previewLabel->move(std::max(0, 24 + 60 - previewLabel->width()),
                       268 + (m_previewType->height() - previewLabel->height()) / 2);

    m_btnPreview = AddButton(this, "btnPreview", QStringLiteral("Preview"), QRect(360, 268, 59, 25));
    m_btnPrint = AddButton(this, "btnPrint", QStringLiteral("Print"), QRect(424, 268, 57, 25));
    m_btnExport = AddButton(this, "btnExport", QStringLiteral("CSV Export"), QRect(488, 268, 75, 25));
    m_btnFilters = AddButton(this, "btnFilters", QStringLiteral("About the filters.."), QRect(392, 5, 113, 25));
    connect(m_btnPreview, &QPushButton::clicked, this, [this] { btnPreviewClick(m_btnPreview); });
    connect(m_btnPrint, &QPushButton::clicked, this, [this] { btnPreviewClick(m_btnPrint); });
    connect(m_btnExport, &QPushButton::clicked, this, [this] { btnExportClick(); });
    connect(m_btnFilters, &QPushButton::clicked, this, [this] { btnFiltersClick(); });
    // The design of the selected report, read-only. The row of run buttons is full at the
    // window's drawn width, so it sits at the top, beside the filters.
    m_btnDesign = AddButton(this, "btnDesign", QStringLiteral("Design"), QRect(510, 5, 55, 25));
    m_btnDesign->setEnabled(HasDesign(m_current));
    connect(m_btnDesign, &QPushButton::clicked, this, [this] { btnDesignClick(); });

    // Tab order: the catalogue in its order, then the description, the preview type and the
    // buttons.
    QWidget* previous = nullptr;
    std::vector<QWidget*> order(m_catalogue.begin(), m_catalogue.end());
    for (QWidget* w : {static_cast<QWidget*>(m_description), static_cast<QWidget*>(m_previewType),
                       static_cast<QWidget*>(m_btnPreview), static_cast<QWidget*>(m_btnPrint),
                       static_cast<QWidget*>(m_btnExport), static_cast<QWidget*>(m_btnFilters),
                       static_cast<QWidget*>(m_btnDesign)})
        order.push_back(w);
    for (QWidget* w : order) {
        if (previous)
            setTabOrder(previous, w);
        previous = w;
    }
}

void TfrmVm3Demo::FormCreate()
{
    m_versionLabel->setText(VersionText());
    // The face standing in for Arial may be wider than the drawn label: all of it shows.
    m_versionLabel->resize(std::max(70, m_versionLabel->sizeHint().width()), 16);
    m_previewType->setCurrentIndex(0);
    // Stands for the list example in the catalogue; never run itself.
    m_listPlaceholder = new TVellum(m_components.get());
    m_listPlaceholder->SetDescription({QStringLiteral("Example of how to call the VmCreateList function")});
}

void TfrmVm3Demo::FormActivate()
{
    if (!m_description->toPlainText().isEmpty())
        return;
    // Forms that could not load (a missing database, a damaged design) are told once, when
    // the window first shows; the rest of the catalogue works.
    if (!m_loadErrorsShown) {
        m_loadErrorsShown = true;
        if (const QStringList errors = m_forms->LoadErrors(); !errors.isEmpty())
            QTimer::singleShot(0, this, [this, errors] { m_dialogs->Error(this, AppTitle(), errors.join(QLatin1Char('\n'))); });
    }
    for (QRadioButton* button : m_catalogue)
        if (button->objectName() == QStringLiteral("rbCreateList")) {
            Select(m_listPlaceholder, QString());
            button->setChecked(true);
        }
}

void TfrmVm3Demo::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    FormActivate();
}

void TfrmVm3Demo::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TfrmVm3Demo::closeEvent(QCloseEvent* event)
{
    // The previews show pages of this window's reports: they go with it.
    ClosePreviews();
    event->accept();
}

QObject* TfrmVm3Demo::ReportOfEntry(const char* report) const
{
    if (report == kListEntry)
        return m_listPlaceholder;
    if (report == kCompositeEntry)
        return m_composite;
    return m_forms->Report(QString::fromLatin1(report));
}

void TfrmVm3Demo::Select(QObject* report, const QString& formClass)
{
    m_current = report;
    // The list example is built in code and the composite is three designs: neither has one.
    if (m_btnDesign)
        m_btnDesign->setEnabled(HasDesign(report));
    if (!report) {
        // A form that did not load: why, instead of a description.
        m_description->setPlainText(m_forms->LoadError(formClass));
        return;
    }
    if (report == m_composite) {
        m_description->setPlainText(CompositeText());
        return;
    }
    if (auto* vellum = qobject_cast<TCustomVellum*>(report))
        m_description->setPlainText(vellum->Description().join(QLatin1Char('\n')));
}

template <class Action>
void TfrmVm3Demo::Guarded(Action action)
{
    try {
        action();
    } catch (...) {
        m_dialogs->Error(this, AppTitle(), ErrorText(std::current_exception()));
    }
}

void TfrmVm3Demo::btnPreviewClick(QAbstractButton* sender)
{
    QObject* current = m_current;
    if (!current)
        return;
    const bool preview = sender == m_btnPreview;
    if (current == m_listPlaceholder) {
        CreateList(sender);
        return;
    }
    if (current == m_composite) {
        Guarded([&] { preview ? m_composite->PreviewComposite() : m_composite->PrintComposite(); });
        return;
    }
    auto* report = qobject_cast<TCustomVellum*>(current);
    if (!report)
        return;
    Guarded([&] {
        if (!preview) {
            report->PrintDirect();
            return;
        }
        switch (m_previewType->currentIndex()) {
        case 0:
            report->PreviewReport();
            break;
        case 1:
            report->PreviewThreadedModal();
            break;
        case 2:
            report->PreviewThreadedModeless();
            break;
        default:
            break;
        }
    });
}

void TfrmVm3Demo::CreateList(QAbstractButton* sender)
{
    const bool preview = sender == m_btnPreview;
    const int previewType = m_previewType->currentIndex();
    Guarded([&] {
        TListExampleRun& run = m_listRuns.Keep(BuildListExample());
        // Kept whatever happens; freed once nothing uses its report any more.
        auto returned = qScopeGuard([&run, this] {
            run.callReturned = true;
            m_listRuns.Sweep();
        });
        TCustomVellum* report = run.report.get();
        if (!report)
            return;
        if (!preview)
            report->PrintDirect();
        else if (previewType == 0)
            report->PreviewReport();
        else if (previewType == 1)
            report->PreviewThreadedModal();
        else if (previewType == 2)
            report->PreviewThreadedModeless();
    });
}

bool TfrmVm3Demo::HasDesign(QObject* report) const
{
    return report && report != m_listPlaceholder && qobject_cast<TCustomVellum*>(report);
}

void TfrmVm3Demo::btnDesignClick()
{
    if (HasDesign(m_current))
        Guarded([&] { VmShowDesignView(qobject_cast<TCustomVellum*>(m_current.data()), this); });
}

void TfrmVm3Demo::btnFiltersClick()
{
    m_dialogs->Information(this, AppTitle(), FiltersText());
}

void TfrmVm3Demo::btnExportClick()
{
    m_btnExport->setEnabled(false);
    // Enabled again whatever happens: an error, a cancelled dialog or a finished export.
    auto enable = qScopeGuard([this] { m_btnExport->setEnabled(true); });
    Guarded([&] {
        const std::optional<QString> file =
            m_dialogs->SaveFileName(this, QStringLiteral("Export the form letter"),
                                    QStringLiteral("Comma separated values (*.csv)|*.csv|All files (*)|*"),
                                    QStringLiteral("csv"));
        if (!file)
            return;
        TVellum* report = m_forms->Report(QStringLiteral("TfrmFormLetter"));
        if (!report)
            throw std::runtime_error(m_forms->LoadError(QStringLiteral("TfrmFormLetter")).toStdString());
        TVmCommaSeparatedFilter filter(*file);
        report->ExportReport(&filter);
    });
}

void TfrmVm3Demo::VmCompositeReport1AddReports(QObject* sender)
{
    for (const char* formClass : {"TfrmMasterDetail", "TfrmBasicMD", "TfrmImageRpt"})
        if (TVellum* report = m_forms->Report(QString::fromLatin1(formClass)))
            m_composite->ReportList().push_back(report);
}

void TfrmVm3Demo::CoverScreen(TVmStandardPreview* window) const
{
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen || !window)
        return;
    window->setGeometry(screen->availableGeometry());
    // With a window manager the frame counts too: maximised, the whole window fits the screen.
    window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

void TfrmVm3Demo::ClosePreviews()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* preview = qobject_cast<TVmStandardPreview*>(widget); preview && preview->isVisible())
            preview->close();
    // The reports take the closing notices, and the closed windows go, before anything they
    // refer to does.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
