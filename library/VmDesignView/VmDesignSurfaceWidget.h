#pragma once

#include "library/Vellum/VmDesignSurface.h"

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

class TCustomVellum;

// A widget that paints a report's design surface through the engine's painter, sized to the
// surface at the chosen zoom. Painting only reads the report; a report that goes away leaves
// the widget empty.
class TVmDesignSurfaceWidget : public QWidget {
    Q_OBJECT

public:
    explicit TVmDesignSurfaceWidget(TCustomVellum* report, QWidget* parent = nullptr);

    TCustomVellum* Report() const;
    const TVmDesignSurfaceOptions& Options() const { return m_options; }
    // The zoom shown (1 to 300; others are ignored) and the grid's units (empty: the report's).
    int Zoom() const;
    void SetZoom(int zoom);
    void SetGridUnits(std::optional<TVmUnit> units);
    // Why nothing is shown (the surface too large, the report gone); empty when all is well.
    QString Problem() const { return m_problem; }
    // Takes the report's size and look again, after it changed.
    void Refresh();

    QSize sizeHint() const override;

signals:
    void ProblemChanged(const QString& problem);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void SetProblem(const QString& problem);
    // A run reads and writes the printables on its own thread: nothing of the report is read
    // while one is going, and the surface is taken again once it has ended.
    bool WaitForRun();

    QPointer<TCustomVellum> m_report;
    TVmDesignSurfaceOptions m_options;
    QSize m_size;
    QString m_problem;
    QTimer m_runWatch;
};
