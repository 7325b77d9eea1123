#pragma once

#include "library/Vellum/VmReportTypes.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QSpinBox;
class TCustomVellum;
class TVmDesignSurfaceWidget;

// A read-only window on a report's design: the design surface in a scrolling area, a zoom
// (buttons and a field, from 1 to 300 percent), the ruler grid's units, and a button that opens
// the report's preview. Nothing in it changes the design.
class TVmDesignViewWindow : public QWidget {
    Q_OBJECT

public:
    explicit TVmDesignViewWindow(TCustomVellum* report, QWidget* parent = nullptr);

    TVmDesignSurfaceWidget* Surface() const { return m_surface; }
    QScrollArea* ScrollArea() const { return m_scroll; }
    QPushButton* PreviewButton() const { return m_preview; }
    QSpinBox* ZoomField() const { return m_zoom; }
    QComboBox* GridChoice() const { return m_grid; }

    // The zoom steps of the zoom buttons.
    static const std::vector<int>& ZoomSteps();
    void ZoomIn();
    void ZoomOut();

    // How the Preview button opens the preview: by default the report's modeless threaded
    // preview (pages are prepared on a worker thread while the window shows them). Tests and
    // programs with their own way replace it.
    std::function<void(TCustomVellum*)> OpenPreview;

protected:
    void changeEvent(QEvent* event) override;

private:
    void ShowProblem(const QString& problem);
    void TakeGridChoice(int index);

    QPointer<TCustomVellum> m_report;
    TVmDesignSurfaceWidget* m_surface;
    QScrollArea* m_scroll;
    QSpinBox* m_zoom;
    QComboBox* m_grid;
    QPushButton* m_preview;
    QLabel* m_problem;
};

// Opens a design view window on `report` and returns it; the window deletes itself when closed.
// The window watches the report and shows that it is gone when the report is destroyed first.
TVmDesignViewWindow* VmShowDesignView(TCustomVellum* report, QWidget* parent = nullptr);
