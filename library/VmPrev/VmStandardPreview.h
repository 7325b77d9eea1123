#pragma once

#include "library/VmPrntr/VmPrinter.h"

#include <QMainWindow>
#include <QPointer>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QPushButton;
class QSpinBox;
class QStatusBar;
class QToolBar;
class QToolButton;
class TVmPreview;

// The window an output device shows its pages in: a tool bar to zoom, page, print, save, export
// and load, a preview control filling the client area and a status bar with the progress, the
// page indicator and how the run stands. It frees itself when closed.
//
// Saving, exporting and loading wait until the device's pages are complete: a file saved or
// replaced while a report still writes pages would hold half a report.
class TVmStandardPreview : public QMainWindow {
    Q_OBJECT

public:
    // The status bar's panels: progress, page indicator, the run's state.
    enum Panel { ProgressPanel = 0, PagePanel = 1, RunPanel = 2 };

    TVmStandardPreview(QWidget* owner, TVmPrinter* device);
    ~TVmStandardPreview() override;

    TVmPrinter* OutputDevice() const { return m_device; }
    TVmPreview* Preview() const { return m_preview; }
    QString PanelText(Panel panel) const;

    // "Page 3 of 12" in the page panel.
    void UpdatePageIndicator();

    // The tool bar's handlers.
    void ZoomToFitClick();
    void ZoomTo100Click();
    void ZoomToWidthClick();
    void ZoomInClick();
    void ZoomOutClick();
    void FirstPageClick();
    void PrevPageClick();
    void NextPageClick();
    void LastPageClick();
    void PrintSetupClick();
    void PrintClick();
    void SaveClick();
    // Exports through registry entry `entry` (0-based) to a file the user names.
    void ExportClick(int entry);
    void LoadClick();
    void StopClick();
    void ExitClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Sees the window's key presses before the focused control does, and the preview's wheel.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildToolBar();
    void BuildStatusBar();
    QAction* AddButton(const QString& name, const QString& hint, int glyph, void (TVmStandardPreview::*handler)());
    void AddDivider(const QString& name);
    bool HandleKey(QKeyEvent* event);
    bool HandleWheel(QWheelEvent* event);
    void FillExportMenu();

    void VmPreviewPageAvailable(QObject* sender, int pageNum);
    void VmPreviewProgressUpdate(QObject* sender, int progress);
    void VmPreviewRunEnded(QObject* sender, TVmRunOutcome outcome);
    // Follows the device into and out of a run and sets what may be used.
    void SyncRunState();
    void EnablePrinting();

    // Saving and exporting to a file the user named.
    void SaveTo(QString fileName);
    void ExportTo(int entry, QString fileName);
    bool ConfirmReplace(const QString& fileName);
    void ShowError(const QString& text);

    QPointer<TVmPrinter> m_device;
    int m_lastProgress = 0;
    // The pages are complete: saving, exporting and loading are safe.
    bool m_ready = false;
    bool m_preparing = false;
    bool m_closing = false;
    int m_wheelRest = 0;

    TVmPreview* m_preview = nullptr;
    QToolBar* m_toolBar = nullptr;
    QStatusBar* m_statusBar = nullptr;
    QLabel* m_panels[3] = {};
    QActionGroup* m_zoomGroup = nullptr;
    QAction* m_zoomFit = nullptr;
    QAction* m_zoom100 = nullptr;
    QAction* m_zoomToWidth = nullptr;
    QAction* m_printSetup = nullptr;
    QAction* m_print = nullptr;
    QAction* m_save = nullptr;
    QAction* m_load = nullptr;
    QAction* m_stop = nullptr;
    QToolButton* m_exportButton = nullptr;
    QMenu* m_exportMenu = nullptr;
    QSpinBox* m_pageBox = nullptr;
    QPushButton* m_exitButton = nullptr;
};
