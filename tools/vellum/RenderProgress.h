#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <functional>

class TCustomVellum;

// The progress line of `vellum render` on a terminal: pages and records so far, redrawn in place
// on standard error. It redraws as each page starts and, as the run's progress client, when the
// device's notices of records done are delivered between records. Draws nothing when disabled.
class RenderProgress : public QObject {
public:
    RenderProgress(TCustomVellum* report, bool enabled);
    ~RenderProgress() override;

    // Whether standard error is a terminal.
    static bool StderrIsTerminal();

    // Follows the report's pages, and takes the progress notices of its current output device
    // (and so of the devices an export makes from it).
    void Attach();
    // Clears the line, so that what is written next starts on a clean one.
    void Clear();

protected:
    bool event(QEvent* event) override;

private:
    void Tick();
    void Draw();

    TCustomVellum* m_report;
    std::function<void(TCustomVellum*)> m_ownStartPage;
    bool m_attached = false;
    bool m_enabled;
    bool m_shown = false;
    QElapsedTimer m_lastDraw;
};
