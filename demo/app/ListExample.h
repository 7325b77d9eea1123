#pragma once

// The list example: a report the list builder makes afresh from the COUNTRY table on every
// run, and the runs kept until nothing uses their report any more.

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <vector>

class TCustomVellum;

namespace vp {
class Table;
}

// One list report with the table it lists and the field names it was built from.
struct TListExampleRun {
    TListExampleRun();
    ~TListExampleRun();

    std::unique_ptr<vp::Table> table;
    QStringList fields;
    std::unique_ptr<TCustomVellum> report;
    // Set once the call that previews or prints the report has returned (or failed): until
    // then the report may not have started and looks idle.
    bool callReturned = false;

    // Nothing runs on the report any more and no preview shows its pages: printing or
    // exporting from a preview re-runs the report, so a report with a preview open is in use.
    bool Over() const;
};

// Opens COUNTRY of DBDEMOS read-only and builds its list report: all fields, the second one at
// half its display width, the title "Country Listing", the column captions bold and each
// printable of the header and detail rows moved left by 5 pixels times its place in its band.
// A dataset error (no such alias or table) passes to the caller and nothing is kept.
std::unique_ptr<TListExampleRun> BuildListExample();

// Runs whose report a threaded preview may still use, freed once each is over: a threaded
// preview returns before its run has ended (modal) or at once (modeless).
class TListExampleRuns : public QObject {
    Q_OBJECT

public:
    TListExampleRuns();
    ~TListExampleRuns() override;

    TListExampleRun& Keep(std::unique_ptr<TListExampleRun> run);
    // Frees the runs that are over.
    void Sweep();
    int Pending() const { return int(m_runs.size()); }

private:
    std::vector<std::unique_ptr<TListExampleRun>> m_runs;
    QTimer m_timer;
};
