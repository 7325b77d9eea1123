/*
 * Builds a read-only window around a design surface widget: a toolbar with zoom buttons, a zoom
 * spin box, a grid-units list, Preview and Close, then a problem label and a scroll area that
 * holds the surface. The spin box is the one holder of the zoom; the buttons step its value along
 * ZoomSteps, and its valueChanged drives the surface's SetZoom. The surface reports problems
 * through ProblemChanged, and the window shows or hides them in its label. The report is held by a
 * QPointer; its destruction disables Preview and refreshes the surface, and every reactivation of
 * the window refreshes the surface too.
 */
#include "library/VmDesignView/VmDesignViewWindow.h"

#include "library/Vellum/Vellum.h"
#include "library/Vm3Const/Vm3Const.h"
#include "library/VmDesignView/VmDesignSurfaceWidget.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace {

// The grid choices, in the order the list offers them; empty: the report's own units.
const std::optional<TVmUnit> kGridUnits[] = {std::nullopt, TVmUnit::MM, TVmUnit::Inches, TVmUnit::Characters,
                                             TVmUnit::Pixels};

}  // namespace

TVmDesignViewWindow::TVmDesignViewWindow(TCustomVellum* report, QWidget* parent)
    : QWidget(parent, Qt::Window), m_report(report)
{
    const VmDesignViewTexts& t = Vm3Const().designView;
    // A null report still gets a title, with an empty name.
    setWindowTitle(t.Title.arg(report ? report->Name() : QString()));
    // The click handler reads OpenPreview on every click, so a caller can replace it at any time
    // after construction.
    OpenPreview = [](TCustomVellum* r) { r->PreviewThreadedModeless(); };

    // setWidget makes the scroll area the surface's owner.
    m_surface = new TVmDesignSurfaceWidget(report);
    m_scroll = new QScrollArea;
    m_scroll->setWidget(m_surface);
    // A surface narrower than the view sits centred at the top.
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);

    auto* zoomOut = new QToolButton;
    zoomOut->setText(QStringLiteral("-"));
    zoomOut->setToolTip(t.ZoomOut);
    auto* zoomIn = new QToolButton;
    zoomIn->setText(QStringLiteral("+"));
    zoomIn->setToolTip(t.ZoomIn);
    m_zoom = new QSpinBox;
    m_zoom->setRange(1, 300);
    m_zoom->setSuffix(QStringLiteral(" %"));
    // Starts from the surface's zoom, which has already been clamped to 1 to 300.
    m_zoom->setValue(m_surface->Zoom());
    m_zoom->setAccessibleName(t.ZoomLabel);
    m_grid = new QComboBox;
    // The names must stay in the same order as kGridUnits, because TakeGridChoice uses the list
    // index directly as an index into it.
    for (const QString& name : {t.GridReportUnits, t.GridMM, t.GridInches, t.GridCharacters, t.GridNone})
        m_grid->addItem(name);
    m_grid->setAccessibleName(t.GridLabel);
    m_preview = new QPushButton(t.Preview);
    // Preview needs a report; the destroyed handler below disables it again if the report goes
    // away.
    m_preview->setEnabled(report != nullptr);
    auto* close = new QPushButton(t.Close);
    m_problem = new QLabel;
    m_problem->setVisible(false);

    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(t.ZoomLabel));
    bar->addWidget(zoomOut);
    bar->addWidget(m_zoom);
    bar->addWidget(zoomIn);
    bar->addSpacing(12);
    bar->addWidget(new QLabel(t.GridLabel));
    bar->addWidget(m_grid);
    bar->addStretch(1);
    bar->addWidget(m_preview);
    bar->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_problem);
    layout->addWidget(m_scroll, 1);

    connect(zoomIn, &QToolButton::clicked, this, &TVmDesignViewWindow::ZoomIn);
    connect(zoomOut, &QToolButton::clicked, this, &TVmDesignViewWindow::ZoomOut);
    // Every change of the spin box, whether typed or set by the buttons, reaches the surface
    // directly; the surface itself ignores unchanged values.
    connect(m_zoom, &QSpinBox::valueChanged, m_surface, &TVmDesignSurfaceWidget::SetZoom);
    connect(m_grid, &QComboBox::currentIndexChanged, this, &TVmDesignViewWindow::TakeGridChoice);
    connect(m_preview, &QPushButton::clicked, this, [this] {
        if (m_report && OpenPreview)
            OpenPreview(m_report);
    });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(m_surface, &TVmDesignSurfaceWidget::ProblemChanged, this, &TVmDesignViewWindow::ShowProblem);
    if (report)
        connect(report, &QObject::destroyed, this, [this] {
            m_preview->setEnabled(false);
            m_surface->Refresh();
        });
    // The surface ran its first Refresh in its constructor, before this connection existed, so its
    // first problem is copied here.
    ShowProblem(m_surface->Problem());
    resize(900, 700);
}

const std::vector<int>& TVmDesignViewWindow::ZoomSteps()
{
    // Must stay in ascending order for the binary searches in ZoomIn and ZoomOut.
    static const std::vector<int> steps{10, 25, 50, 75, 100, 125, 150, 200, 300};
    return steps;
}

void TVmDesignViewWindow::ZoomIn()
{
    const std::vector<int>& steps = ZoomSteps();
    // upper_bound gives the first step above the current value: from 100 it goes to 125, and from
    // 110 also to 125; at 300 nothing happens.
    const auto next = std::upper_bound(steps.begin(), steps.end(), m_zoom->value());
    if (next != steps.end())
        m_zoom->setValue(*next);
}

void TVmDesignViewWindow::ZoomOut()
{
    const std::vector<int>& steps = ZoomSteps();
    // lower_bound gives the first step not below the value, and the step before it is the next
    // smaller one: from 100 it goes to 75, and from 110 to 100; at 10 or below nothing happens.
    const auto below = std::lower_bound(steps.begin(), steps.end(), m_zoom->value());
    if (below != steps.begin())
        m_zoom->setValue(*std::prev(below));
}

void TVmDesignViewWindow::TakeGridChoice(int index)
{
    // An index of -1, sent when the list has no current item, and any index past the table are
    // ignored.
    if (index >= 0 && index < int(std::size(kGridUnits)))
        m_surface->SetGridUnits(kGridUnits[index]);
}

void TVmDesignViewWindow::ShowProblem(const QString& problem)
{
    m_problem->setText(problem);
    // The label takes up space only while there is a problem.
    m_problem->setVisible(!problem.isEmpty());
}

void TVmDesignViewWindow::changeEvent(QEvent* event)
{
    // Back from the preview (or any other window) the report may hold a design-time page or a
    // changed design: show it as it is now.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        m_surface->Refresh();
    QWidget::changeEvent(event);
}

TVmDesignViewWindow* VmShowDesignView(TCustomVellum* report, QWidget* parent)
{
    auto* window = new TVmDesignViewWindow(report, parent);
    // Closing the window by Close or by the window frame deletes it, so the returned pointer must
    // not be used after that.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}
