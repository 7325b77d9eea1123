/*
 * Shows the progress line of a render on standard error. Attach chains onto the report's
 * OnStartPage hook and registers the object as the device's progress client. Both paths call Tick,
 * which limits drawing to one Draw per 100 ms. The destructor clears the line and puts back the
 * hook and client it took over.
 */
#include "tools/vellum/RenderProgress.h"

#include "library/Vellum/Vellum.h"
#include "platform/core/Messages.h"

#include <cstdio>

#include <unistd.h>

RenderProgress::RenderProgress(TCustomVellum* report, bool enabled) : m_report(report), m_enabled(enabled) {}

RenderProgress::~RenderProgress()
{
    Clear();
    // Nothing was hooked when the object was never attached, for example when it is disabled.
    if (!m_attached)
        return;
    m_report->OnStartPage = m_ownStartPage;
    // The client is released only if it is still this object, so a client set by something else is
    // left in place.
    if (TVmPrinter* device = m_report->OutputDevice(); device && device->ProgressClient() == this)
        device->SetProgressClient(nullptr);
}

bool RenderProgress::StderrIsTerminal()
{
    return isatty(STDERR_FILENO) == 1;
}

void RenderProgress::Attach()
{
    if (!m_enabled || m_attached)
        return;
    m_attached = true;
    if (TVmPrinter* device = m_report->OutputDevice())
        device->SetProgressClient(this);
    m_ownStartPage = m_report->OnStartPage;
    // The lambda captures this, so the destructor has to restore the original hook before the
    // object goes.
    m_report->OnStartPage = [this](TCustomVellum* sender) {
        if (m_ownStartPage)
            m_ownStartPage(sender);
        Tick();
    };
}

void RenderProgress::Clear()
{
    if (!m_shown)
        return;
    // Back to the line's start and erase to its end.
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    m_shown = false;
}

bool RenderProgress::event(QEvent* event)
{
    const int type = int(event->type());
    if (type != vp::VM_PROGRESS && type != vp::VM_PAGES_AVAILABLE)
        return QObject::event(event);
    Tick();
    return true;
}

void RenderProgress::Tick()
{
    // Notices come with every record; a terminal needs a few lines a second at most.
    if (!m_lastDraw.isValid() || m_lastDraw.elapsed() >= 100) {
        Draw();
        m_lastDraw.start();
    }
}

void RenderProgress::Draw()
{
    if (!m_enabled)
        return;
    const int pages = m_report->PageCounter();
    auto* vellum = qobject_cast<TVellum*>(m_report);
    // The record count comes only from a TVellum that has a controller; any other report shows 0
    // records.
    const int records = vellum && vellum->Controller() ? vellum->Controller()->DetailCounter : 0;
    std::fprintf(stderr, "\rrendering: %d %s, %d %s\033[K", pages, pages == 1 ? "page" : "pages", records,
                 records == 1 ? "record" : "records");
    std::fflush(stderr);
    m_shown = true;
}
