/*
 * Builds the list example's table and report and decides when a run may be freed. BuildListExample
 * opens the table, makes the report from its field names and adjusts two of its bands.
 * TListExampleRuns::Keep stores a run and starts a 100 ms timer. Each tick of the timer calls
 * Sweep, which frees the runs whose Over reports that nothing uses them and stops the timer once
 * none are left. A run stays kept until its caller sets callReturned.
 */
#include "demo/app/ListExample.h"

#include "library/Vellum/Vellum.h"
#include "library/VmExtra/VmExtra.h"
#include "platform/data/Table.h"

#include <algorithm>

TListExampleRun::TListExampleRun() = default;

// The report goes before the table it lists.
TListExampleRun::~TListExampleRun()
{
    report.reset();
    table.reset();
}

bool TListExampleRun::Over() const
{
    if (!callReturned)
        return false;
    // When no report was built, nothing can use the run once the call is back.
    if (!report)
        return true;
    if (report->Busy() || report->RunThread())
        return false;
    TVmPrinter* device = report->OutputDevice();
    // A report with no output device has no preview to keep open, so it counts as over.
    return !device || !device->PreviewOpen();
}

std::unique_ptr<TListExampleRun> BuildListExample()
{
    auto run = std::make_unique<TListExampleRun>();
    run->table = std::make_unique<vp::Table>();
    vp::Table& table = *run->table;
    // The name lets the report's expressions name the table they read.
    table.SetName(QStringLiteral("tbCountry"));
    table.SetDatabaseName(QStringLiteral("DBDEMOS"));
    table.SetTableName(QStringLiteral("COUNTRY.DB"));
    table.SetReadOnly(true);
    table.Open();

    for (int i = 0; i < table.FieldCount(); ++i)
        run->fields << table.Fields(i)->FieldName();
    if (table.FieldCount() > 1)
        table.Fields(1)->SetDisplayWidth(table.Fields(1)->DisplayWidth() / 2);

    TCustomVellum* report = nullptr;
    VmCreateList(report, nullptr, &table, QStringLiteral("Country Listing"), run->fields);
    run->report.reset(report);
    // The run is still returned without a report, so the caller can mark it and Sweep can free the
    // table.
    if (!report)
        return run;

    TVellumBands* bands = report->Bands();
    // Bands 3 and 4 are taken by index, and either one is skipped when it is missing.
    if (TVmCustomBand* header = bands->BandByIndex(3))
        header->Font()->SetStyle(header->Font()->Style() | vp::FontStyle::Bold);
    for (TVmCustomBand* band : {bands->BandByIndex(3), bands->BandByIndex(4)}) {
        if (!band)
            continue;
        const std::vector<vp::Control*> controls = band->ControlList();
        for (size_t i = 0; i < controls.size(); ++i)
            if (qobject_cast<TVmPrintable*>(controls[i]))
                controls[i]->SetLeft(controls[i]->Left() - 5 * int(i));
    }
    return run;
}

TListExampleRuns::TListExampleRuns()
{
    // Polled: a run is over when two things have happened, on two threads, in either order.
    m_timer.setInterval(100);
    connect(&m_timer, &QTimer::timeout, this, &TListExampleRuns::Sweep);
}

TListExampleRuns::~TListExampleRuns() = default;

TListExampleRun& TListExampleRuns::Keep(std::unique_ptr<TListExampleRun> run)
{
    m_runs.push_back(std::move(run));
    // Starting a timer that is already running restarts its interval.
    m_timer.start();
    return *m_runs.back();
}

void TListExampleRuns::Sweep()
{
    // Out of the list before freeing: freeing a report may dispatch events that sweep again.
    std::vector<std::unique_ptr<TListExampleRun>> over;
    for (auto it = m_runs.begin(); it != m_runs.end();) {
        if ((*it)->Over()) {
            over.push_back(std::move(*it));
            // erase returns the next element, so the loop neither skips nor revisits a run.
            it = m_runs.erase(it);
        } else {
            ++it;
        }
    }
    if (m_runs.empty())
        m_timer.stop();
    // The finished runs are freed only here, after m_runs no longer holds them and the timer has
    // been stopped if needed.
    over.clear();
}
