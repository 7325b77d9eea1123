/*
 * Sizes and paints a report's design surface inside a widget, and leaves the report alone while it
 * is busy with a run. Refresh asks the engine for the surface size under the current options,
 * fixes the widget to that size and records any error as the problem text. paintEvent passes only
 * the exposed rectangle to the engine, through a painter canvas at the design dpi. While the
 * report is busy, Refresh and paintEvent both back off, and a 100 ms timer polls until the run
 * ends and then refreshes once.
 */
#include "library/VmDesignView/VmDesignSurfaceWidget.h"

#include "library/Vellum/Vellum.h"
#include "library/Vm3Const/Vm3Const.h"
#include "library/Vm3Const/VmError.h"
#include "platform/draw/PainterCanvas.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

TVmDesignSurfaceWidget::TVmDesignSurfaceWidget(TCustomVellum* report, QWidget* parent)
    : QWidget(parent), m_report(report)
{
    // The surface is the page: the widget is as large as it and paints it whole, every pixel.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Polls every 100 ms during a run; the first tick that finds the report idle or gone stops
    // polling and takes the surface again.
    m_runWatch.setInterval(100);
    connect(&m_runWatch, &QTimer::timeout, this, [this] {
        if (m_report && m_report->Busy())
            return;
        m_runWatch.stop();
        Refresh();
    });
    m_options.dpi = VmDesignDpi({});
    // The report's stored zoom is clamped to the 1 to 300 range that SetZoom accepts, so 500
    // becomes 300.
    if (report)
        m_options.zoom = std::clamp(report->Zoom(), 1, 300);
    Refresh();
}

TCustomVellum* TVmDesignSurfaceWidget::Report() const
{
    return m_report;
}

int TVmDesignSurfaceWidget::Zoom() const
{
    return m_options.zoom;
}

void TVmDesignSurfaceWidget::SetZoom(int zoom)
{
    // Out-of-range and unchanged values are ignored, so a spin box echoing the current value does
    // not cause a second refresh.
    if (zoom < 1 || zoom > 300 || zoom == m_options.zoom)
        return;
    m_options.zoom = zoom;
    Refresh();
}

void TVmDesignSurfaceWidget::SetGridUnits(std::optional<TVmUnit> units)
{
    m_options.units = units;
    // Grid units change only what is painted, not the size, so a repaint is enough.
    update();
}

void TVmDesignSurfaceWidget::SetProblem(const QString& problem)
{
    // Emits only on a real change, so listeners see each problem once.
    if (problem == m_problem)
        return;
    m_problem = problem;
    emit ProblemChanged(problem);
}

void TVmDesignSurfaceWidget::Refresh()
{
    // Nothing of the report is read during a run; the timer started by WaitForRun calls back here
    // once the run ends.
    if (WaitForRun())
        return;
    QSize size;
    if (!m_report) {
        SetProblem(Vm3Const().designView.ReportGone);
    } else {
        try {
            size = VmDesignSurfaceSize(*m_report, m_options);
            SetProblem(QString());
        } catch (const EVmError& e) {
            SetProblem(e.Message());
        }
    }
    // An invalid size, from an error or a missing report, collapses the widget to 0 by 0.
    m_size = size;
    setFixedSize(size.isValid() ? size : QSize(0, 0));
    // Lets the scroll area take the new size hint.
    updateGeometry();
    update();
}

QSize TVmDesignSurfaceWidget::sizeHint() const
{
    return m_size;
}

bool TVmDesignSurfaceWidget::WaitForRun()
{
    if (!m_report || !m_report->Busy())
        return false;
    // Starting the timer only when it is inactive keeps repeated calls from restarting its
    // interval.
    if (!m_runWatch.isActive())
        m_runWatch.start();
    return true;
}

void TVmDesignSurfaceWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // Anything that cannot be painted gets the window background, so the opaque widget leaves no
    // stale pixels.
    if (!m_report || !m_problem.isEmpty() || WaitForRun()) {
        painter.fillRect(event->rect(), palette().window());
        return;
    }
    vp::DeviceInfo info;
    info.dpiX = info.dpiY = m_options.dpi;
    // A copy carries the exposed rectangle as the area, so m_options holds no per-paint state.
    TVmDesignSurfaceOptions options = m_options;
    options.area = event->rect();
    try {
        vp::PainterCanvas canvas(painter, info);
        VmPaintDesignSurface(*m_report, canvas, options);
    } catch (const EVmError& e) {
        // A report changed since the last refresh into one that cannot be shown.
        SetProblem(e.Message());
    }
}
