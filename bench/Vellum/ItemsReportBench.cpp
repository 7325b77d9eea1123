// The grouped items report people compare report engines on: orders grouped by order number,
// five fields a line, a quantity total per order and for the whole report, page header and
// footer with the page number. Runs on SQLite files of 10,000 and 100,000 rows made by
// bench/gen-items-db.sh, into the page store with and without compression, with "Page N of M"
// in the footer (a counting run first), into a CSV file, an HTML document, an XLSX workbook and
// a PDF file, and as a bare sqlite3 scan of the same query for comparison. Each case gives rows/s
// (pages/s), the CPU seconds of all the process's threads an iteration (cpu_s), the resident
// memory the case gained at its peak (peak_gain_MB) and the process's peak (peak_MB).
//
//   build/bench/Vellum/bench_items_report                       every case, every size
//   build/bench/Vellum/bench_items_report --benchmark_filter=/1000000   the million rows
//   build/bench/Vellum/bench_items_report --benchmark_filter=Pages
//   VELLUM_BENCH_DIR=/some/dir build/bench/Vellum/bench_items_report
//
// The databases are made once in VELLUM_BENCH_DIR (default: <temp>/vellum-items-bench) and
// reused while they hold the expected rows; the sqlite3 command-line tool must be on PATH.
// Before timing, every case runs once with checks (record, order and page counts, the order
// totals and the report total against SQL); a failed check aborts the program.

#include "platform/data/DatabaseAliases.h"
#include "platform/data/Query.h"
#include "library/VmCtrls/VmCtrls.h"
#include "library/VmExport/VmExport.h"
#include "library/VmPrntr/VmPrntr.h"
#include "demo/build_helpers/BuildHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QXmlStreamReader>

#include "platform/core/Messages.h"

#include "bench/ProcessMemory.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace {

using vmbench::ProcStatusKB;
using vmbench::ResetPeak;

const char* const kSelect =
    "select orderno, itemno, partno, qty, discount from items order by orderno, itemno";

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "bench_items_report: %s\n", what.c_str());
    std::exit(1);
}

// ----- data ---------------------------------------------------------------------------------

struct Expected {
    qint64 rows = 0;
    qint64 orders = 0;
    qint64 sumQty = 0;
};

Expected QueryExpected(const QString& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return {};
    }
    Expected e;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "select count(*), count(distinct orderno), sum(qty) from items", -1,
                           &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
        e.rows = sqlite3_column_int64(stmt, 0);
        e.orders = sqlite3_column_int64(stmt, 1);
        e.sumQty = sqlite3_column_int64(stmt, 2);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return e;
}

struct ItemsDb {
    QString path;
    QString alias;
    Expected expected;
};

// The database of `rows` rows, made by the script on first use and reused afterwards.
const ItemsDb& Database(int rows)
{
    static std::map<int, ItemsDb> made;
    auto it = made.find(rows);
    if (it != made.end())
        return it->second;

    QString dir = qEnvironmentVariable("VELLUM_BENCH_DIR");
    if (dir.isEmpty())
        dir = QDir::tempPath() + QStringLiteral("/vellum-items-bench");
    if (!QDir().mkpath(dir))
        Fail("cannot create " + dir.toStdString());
    ItemsDb db;
    db.path = QDir(dir).filePath(QStringLiteral("items-%1.db").arg(rows));
    db.expected = QueryExpected(db.path);
    if (db.expected.rows != rows) {
        QProcess script;
        script.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        script.start(QStringLiteral("bash"), {QStringLiteral(VM_ITEMS_SCRIPT),
                                              QString::number(rows), db.path});
        if (!script.waitForFinished(600000) || script.exitStatus() != QProcess::NormalExit ||
            script.exitCode() != 0)
            Fail("gen-items-db.sh failed for " + std::to_string(rows) + " rows");
        db.expected = QueryExpected(db.path);
        if (db.expected.rows != rows)
            Fail("gen-items-db.sh made " + std::to_string(db.expected.rows) + " rows, not " +
                 std::to_string(rows));
    }
    db.alias = QStringLiteral("ITEMS%1").arg(rows);
    vp::SetDatabaseAlias(db.alias, QStringLiteral("sqlite:") + db.path);
    return made.emplace(rows, db).first->second;
}

// ----- the report ---------------------------------------------------------------------------

// What the printed texts add up to, gathered by print hooks on a checked run.
struct Tally {
    qint64 details = 0;
    qint64 detailQty = 0;
    qint64 orderHeaders = 0;
    qint64 orderFooters = 0;
    qint64 orderTotals = 0;
    QString summary;
    QString lastPageFooter;
    qint64 titles = 0;
};

// The report and its data, built in code as a form would hold them. Sizes in 0.1 mm.
class ItemsReport {
public:
    // `pageOfPages` shows "Page N of M" in the page footer instead of the page number.
    explicit ItemsReport(const ItemsDb& db, bool pageOfPages = false)
    {
        m_form.SetName(QStringLiteral("Form1"));
        m_items = new vp::Query(&m_form);
        m_items->SetName(QStringLiteral("Items"));
        m_items->SetDatabaseName(db.alias);
        m_items->SetSQL(QString::fromLatin1(kSelect));

        report = new TVellum(&m_form);
        report->SetName(QStringLiteral("Vellum1"));
        report->SetUnits(TVmUnit::Native);
        report->Page()->SetPaperSize(TVmPaperSize::A4);
        report->Page()->SetOrientation(poPortrait);
        report->SetReportTitle(QStringLiteral("Order items"));
        report->SetShowProgress(false);

        TVmBand* header = AddBand("PageHeaderBand1", rbPageHeader, 80);
        m_title = Add<TVmSysData>(header, "Title", 0, 10, 1000, 60);
        m_title->SetData(vmsReportTitle);
        m_title->Font()->SetSize(16);
        m_title->SetParentFont(false);
        auto* page = Add<TVmSysData>(header, "HeaderPage", 1600, 10, 300, 45);
        page->SetData(vmsPageNumber);
        page->SetText(QStringLiteral("Page "));

        TVmBand* columns = AddBand("ColumnHeaderBand1", rbColumnHeader, 55);
        columns->Font()->SetStyle(vp::FontStyle::Bold);
        columns->Frame()->SetDrawBottom(true);
        const char* const captions[] = {"Order", "Item", "Part", "Qty", "Discount"};
        for (int c = 0; c < 5; ++c) {
            auto* label = Add<TVmLabel>(columns, QByteArray("Caption") + char('1' + c),
                                        kColumns[c].left, 5, kColumns[c].width, 45);
            label->SetCaption(QString::fromLatin1(captions[c]));
            label->SetAutoSize(false);
            label->SetAlignment(kColumns[c].alignment);
        }

        m_group = vmbuild::AddBand<TVmGroup>(&m_form, report, "OrderGroup", 60);
        m_group->SetExpression(QStringLiteral("Items.orderno"));
        m_group->SetMaster(report);
        auto* orderCaption = Add<TVmLabel>(m_group, "OrderCaption", 0, 10, 200, 45);
        orderCaption->SetCaption(QStringLiteral("Order"));
        orderCaption->Font()->SetStyle(vp::FontStyle::Bold);
        orderCaption->SetParentFont(false);
        m_groupOrder = Field(m_group, "GroupOrderNo", "orderno", 220, 10, 300, taLeftJustify);

        TVmBand* detail = AddBand("DetailBand1", rbDetail, 45);
        m_detail = detail;
        const char* const fields[] = {"orderno", "itemno", "partno", "qty", "discount"};
        for (int c = 0; c < 5; ++c)
            m_fields[c] = Field(detail, QByteArray("Field") + char('1' + c), fields[c],
                                kColumns[c].left, 0, kColumns[c].width, kColumns[c].alignment);

        TVmBand* footer = AddBand("OrderFooter", rbGroupFooter, 60);
        footer->Frame()->SetDrawTop(true);
        m_groupFooter = footer;
        m_group->SetFooterBand(footer);
        m_orderTotal = Sum(footer, "OrderTotal", true);

        TVmBand* summary = AddBand("SummaryBand1", rbSummary, 70);
        summary->Frame()->SetDrawTop(true);
        m_reportTotal = Sum(summary, "ReportTotal", false);

        TVmBand* pageFooter = AddBand("PageFooterBand1", rbPageFooter, 50);
        m_footerPage = Add<TVmSysData>(pageFooter, "FooterPage", 0, 5, 400, 45);
        m_footerPage->SetData(pageOfPages ? vmsPageOfPages : vmsPageNumber);
        m_footerPage->SetText(QStringLiteral("Page "));
        m_footerPage->SetAlignment(taCenter);
        m_footerPage->SetAlignToBand(true);

        report->SetDataSet(m_items);
        m_items->Open();
    }

    // Print hooks that gather what a checked run prints; off for timed runs.
    void Hook(Tally* tally)
    {
        if (!tally) {
            for (TVmCustomLabel* l : {static_cast<TVmCustomLabel*>(m_fields[0]),
                                      static_cast<TVmCustomLabel*>(m_fields[3]),
                                      static_cast<TVmCustomLabel*>(m_groupOrder),
                                      static_cast<TVmCustomLabel*>(m_orderTotal),
                                      static_cast<TVmCustomLabel*>(m_reportTotal),
                                      static_cast<TVmCustomLabel*>(m_footerPage),
                                      static_cast<TVmCustomLabel*>(m_title)})
                l->OnPrint = nullptr;
            return;
        }
        // A counting run before the drawing one prints everything too: it is not counted.
        TVellum* rep = report;
        m_fields[0]->OnPrint = [tally, rep](TVmCustomLabel*, QString&) {
            if (!rep->CountingPass())
                ++tally->details;
        };
        m_fields[3]->OnPrint = [tally, rep](TVmCustomLabel*, QString& v) {
            if (!rep->CountingPass())
                tally->detailQty += v.toLongLong();
        };
        m_groupOrder->OnPrint = [tally, rep](TVmCustomLabel*, QString&) {
            if (!rep->CountingPass())
                ++tally->orderHeaders;
        };
        m_orderTotal->OnPrint = [tally, rep](TVmCustomLabel*, QString& v) {
            if (rep->CountingPass())
                return;
            ++tally->orderFooters;
            tally->orderTotals += v.toLongLong();
        };
        m_reportTotal->OnPrint = [tally, rep](TVmCustomLabel*, QString& v) {
            if (!rep->CountingPass())
                tally->summary = v;
        };
        m_footerPage->OnPrint = [tally, rep](TVmCustomLabel*, QString& v) {
            if (!rep->CountingPass())
                tally->lastPageFooter = v;
        };
        m_title->OnPrint = [tally, rep](TVmCustomLabel*, QString&) {
            if (!rep->CountingPass())
                ++tally->titles;
        };
    }

    // Content height of the whole report without page headers and footers, in 0.1 mm: a lower
    // bound for what the pages must hold.
    long double ContentHeight(const Expected& e) const
    {
        return 55 + e.orders * (m_group->Size()->Height() + m_groupFooter->Size()->Height()) +
               e.rows * m_detail->Size()->Height() + 70;
    }

    TVellum* report = nullptr;

private:
    struct Column {
        int left;
        int width;
        TAlignment alignment;
    };
    static constexpr Column kColumns[5] = {{0, 300, taLeftJustify},
                                           {350, 200, taRightJustify},
                                           {650, 300, taRightJustify},
                                           {1050, 250, taRightJustify},
                                           {1400, 300, taRightJustify}};

    TVmBand* AddBand(const char* name, TVmBandType type, long double height)
    {
        return vmbuild::AddBand(&m_form, report, name, type, height);
    }

    template <class Label>
    Label* Add(TVmCustomBand* band, const QByteArray& name, long double left, long double top,
               long double width, long double height)
    {
        return vmbuild::AddPrintable<Label>(&m_form, band, name.constData(), left, top, width, height);
    }

    TVmDBText* Field(TVmCustomBand* band, const QByteArray& name, const char* field,
                     long double left, long double top, long double width, TAlignment alignment)
    {
        auto* text = Add<TVmDBText>(band, name, left, top, width, 40);
        text->SetDataSet(m_items);
        text->SetDataField(QString::fromLatin1(field));
        text->SetAutoSize(false);
        text->SetAlignment(alignment);
        return text;
    }

    TVmExpr* Sum(TVmCustomBand* band, const QByteArray& name, bool perGroup)
    {
        auto* sum = Add<TVmExpr>(band, name, kColumns[3].left - 200, 10, kColumns[3].width + 200, 45);
        sum->SetExpression(QStringLiteral("SUM(Items.qty)"));
        sum->SetMaster(report);
        sum->SetResetAfterPrint(perGroup);
        sum->SetAutoSize(false);
        sum->SetAlignment(taRightJustify);
        return sum;
    }

    vp::Component m_form;
    vp::Query* m_items = nullptr;
    TVmGroup* m_group = nullptr;
    TVmBand* m_groupFooter = nullptr;
    TVmBand* m_detail = nullptr;
    TVmDBText* m_groupOrder = nullptr;
    TVmDBText* m_fields[5] = {};
    TVmExpr* m_orderTotal = nullptr;
    TVmExpr* m_reportTotal = nullptr;
    TVmSysData* m_title = nullptr;
    TVmSysData* m_footerPage = nullptr;
};

void Check(bool ok, const std::string& what)
{
    if (!ok)
        Fail("check failed: " + what);
}

// What every kind of run must have printed.
void CheckTally(const Tally& t, const Expected& e, int pages, const char* run)
{
    const std::string in = std::string(" (") + run + ")";
    Check(t.details == e.rows, "detail lines " + std::to_string(t.details) + " != rows " +
                                   std::to_string(e.rows) + in);
    Check(t.detailQty == e.sumQty, "printed qty adds up to " + std::to_string(t.detailQty) + in);
    Check(t.orderHeaders == e.orders, "order headers " + std::to_string(t.orderHeaders) +
                                          " != orders " + std::to_string(e.orders) + in);
    Check(t.orderFooters == e.orders, "order footers " + std::to_string(t.orderFooters) + in);
    Check(t.orderTotals == e.sumQty, "order totals add up to " + std::to_string(t.orderTotals) +
                                         ", SQL says " + std::to_string(e.sumQty) + in);
    Check(t.summary == QString::number(e.sumQty),
          "summary prints " + t.summary.toStdString() + ", SQL says " + std::to_string(e.sumQty) + in);
    Check(t.titles == pages, "title printed " + std::to_string(t.titles) + " times on " +
                                 std::to_string(pages) + " pages" + in);
    Check(t.lastPageFooter == QStringLiteral("Page %1").arg(pages) ||
              t.lastPageFooter == QStringLiteral("Page %1 of %1").arg(pages),
          "last page footer " + t.lastPageFooter.toStdString() + " on " + std::to_string(pages) +
              " pages" + in);
}

// Page count between the content's height over the page's room and twice that.
void CheckPages(const ItemsReport& r, const Expected& e, int pages)
{
    const TVmPage* page = r.report->Page();
    const long double room = page->Length() - page->TopMargin() - page->BottomMargin() - 80 - 50;
    const long double least = r.ContentHeight(e) / room;
    Check(pages >= least && pages <= 2 * least + 1,
          std::to_string(pages) + " pages for a content of " + std::to_string(double(least)) +
              " pages");
}

// ----- cases --------------------------------------------------------------------------------

struct RunResult {
    int pages = 0;
    qint64 storeBytes = 0;
};

RunResult RunToPages(ItemsReport& r, bool compressed)
{
    TVellumOptions options = TVellumOptions(FirstPageHeader | LastPageFooter);
    if (compressed)
        options |= Compression;
    r.report->SetOptions(options);
    TVmPrinter device;
    r.report->SetOutputDevice(&device);
    r.report->GeneratePages(false);
    r.report->SetOutputDevice(nullptr);
    RunResult result;
    result.pages = device.PageTotal();
    result.storeBytes = device.Pages().Stream() ? device.Pages().Stream()->Size() : 0;
    return result;
}

void SetCounters(benchmark::State& state, const Expected& e, double seconds, int pages,
                 long peakGainKB, qint64 storeBytes)
{
    const double runs = double(state.iterations());
    state.counters["rows/s"] = double(e.rows) * runs / seconds;
    if (pages > 0) {
        state.counters["pages"] = pages;
        state.counters["pages/s"] = pages * runs / seconds;
    }
    state.counters["peak_gain_MB"] = peakGainKB / 1024.0;
    if (storeBytes > 0)
        state.counters["store_MB"] = storeBytes / 1048576.0;
}

// Time and peak resident memory gained of the benchmark's iterations.
struct Measured {
    double seconds = 0;
    long peakGainKB = 0;
    double cpuSeconds = 0;  // every thread of the process
};

double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs one timed iteration of `body`, reporting its time to the benchmark as manual time.
template <class Body>
void TimeIteration(benchmark::State& state, Measured& m, Body&& body)
{
    const long before = ProcStatusKB("VmRSS:");
    ResetPeak();
    const double cpu = ProcessCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    body();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(elapsed);
    m.seconds += elapsed;
    m.cpuSeconds += ProcessCpuSeconds() - cpu;
    m.peakGainKB = std::max(m.peakGainKB, ProcStatusKB("VmHWM:") - before);
    // The whole process's peak: libraries, fonts and the report included.
    state.counters["peak_MB"] = std::max(double(state.counters["peak_MB"]), ProcStatusKB("VmHWM:") / 1024.0);
    state.counters["cpu_s"] = benchmark::Counter(m.cpuSeconds, benchmark::Counter::kAvgIterations);
}

// One run before timing, with the print hooks on, checked against SQL.
void CheckedPages(ItemsReport& r, const Expected& e, bool compressed)
{
    Tally tally;
    r.Hook(&tally);
    const RunResult result = RunToPages(r, compressed);
    r.Hook(nullptr);
    CheckTally(tally, e, result.pages, compressed ? "compressed pages" : "pages");
    CheckPages(r, e, result.pages);
    Check(result.storeBytes > result.pages * 100,
          "page store holds " + std::to_string(result.storeBytes) + " bytes");
}

void Pages(benchmark::State& state, bool compressed, bool pageOfPages = false)
{
    const ItemsDb& db = Database(int(state.range(0)));
    ItemsReport r(db, pageOfPages);
    CheckedPages(r, db.expected, compressed);

    Measured m;
    RunResult result;
    for (auto _ : state)
        TimeIteration(state, m, [&] { result = RunToPages(r, compressed); });
    SetCounters(state, db.expected, m.seconds, result.pages, m.peakGainKB, result.storeBytes);
}

void BM_Pages(benchmark::State& state)
{
    Pages(state, false);
}
void BM_PagesCompressed(benchmark::State& state)
{
    Pages(state, true);
}
// "Page N of M" in the footer: the report runs once without drawing to count its pages.
void BM_PagesOfTotal(benchmark::State& state)
{
    Pages(state, false, true);
}

// CSV lines that are detail lines: their first cell is an order number, the only column whose
// cell is all digits on a detail line alone.
qint64 CsvDetailLines(const QString& path, qint64* lines)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    qint64 details = 0;
    *lines = 0;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        ++*lines;
        const qsizetype end = line.indexOf('"', 1);
        if (!line.startsWith('"') || end <= 1)
            continue;
        bool digits = true;
        for (qsizetype i = 1; i < end && digits; ++i)
            digits = line[i] >= '0' && line[i] <= '9';
        if (digits)
            ++details;
    }
    return details;
}

void BM_ExportCsv(benchmark::State& state)
{
    const ItemsDb& db = Database(int(state.range(0)));
    ItemsReport r(db);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("items.csv"));
    {
        Tally tally;
        r.Hook(&tally);
        TVmCommaSeparatedFilter filter(target);
        r.report->ExportReport(&filter);
        r.Hook(nullptr);
        // An export lays out the pages without a page store: its page count is the last footer's.
        const int pages = tally.lastPageFooter.mid(5).toInt();
        CheckTally(tally, db.expected, pages, "CSV export");
        CheckPages(r, db.expected, pages);
        qint64 lines = 0;
        const qint64 details = CsvDetailLines(target, &lines);
        Check(details == db.expected.rows, "CSV holds " + std::to_string(details) +
                                               " detail lines of " + std::to_string(lines));
    }

    Measured m;
    for (auto _ : state)
        TimeIteration(state, m, [&] {
            TVmCommaSeparatedFilter filter(target);
            r.report->ExportReport(&filter);
        });
    SetCounters(state, db.expected, m.seconds, 0, m.peakGainKB, 0);
    state.counters["csv_MB"] = QFileInfo(target).size() / 1048576.0;
}

void BM_ExportHtml(benchmark::State& state)
{
    const ItemsDb& db = Database(int(state.range(0)));
    ItemsReport r(db);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("items.htm"));
    {
        Tally tally;
        r.Hook(&tally);
        TVmHTMLDocumentFilter filter(target);
        r.report->ExportReport(&filter);
        r.Hook(nullptr);
        const int pages = tally.lastPageFooter.mid(5).toInt();
        // One continuous page: the check of pages against the content does not apply.
        CheckTally(tally, db.expected, pages, "HTML export");
        Check(QFileInfo(target).size() > db.expected.rows * 20, "the HTML document is too small");
    }

    Measured m;
    for (auto _ : state)
        TimeIteration(state, m, [&] {
            TVmHTMLDocumentFilter filter(target);
            r.report->ExportReport(&filter);
        });
    SetCounters(state, db.expected, m.seconds, 0, m.peakGainKB, 0);
    state.counters["html_MB"] = QFileInfo(target).size() / 1048576.0;
}

// Pages of a PDF file, read back with pdfinfo; -1 when it cannot tell.
int PdfPages(const QString& path)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {path});
    if (!info.waitForFinished(60000) || info.exitCode() != 0)
        return -1;
    for (const QByteArray& line : info.readAllStandardOutput().split('\n'))
        if (line.startsWith("Pages:"))
            return line.mid(6).trimmed().toInt();
    return -1;
}

// The report written as a PDF file by the PDF filter: pages drawn and written as they finish.
void ExportPdf(benchmark::State& state, bool pageOfPages)
{
    const ItemsDb& db = Database(int(state.range(0)));
    ItemsReport r(db, pageOfPages);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("items.pdf"));
    int pages = 0;
    {
        Tally tally;
        r.Hook(&tally);
        TVmPDFDocumentFilter filter(target);
        r.report->ExportReport(&filter);
        r.Hook(nullptr);
        pages = filter.PagesWritten();
        CheckTally(tally, db.expected, pages, "PDF export");
        CheckPages(r, db.expected, pages);
        const int read = PdfPages(target);
        Check(read == pages, "the PDF holds " + std::to_string(read) + " pages of " + std::to_string(pages));
    }

    Measured m;
    for (auto _ : state)
        TimeIteration(state, m, [&] {
            TVmPDFDocumentFilter filter(target);
            r.report->ExportReport(&filter);
        });
    SetCounters(state, db.expected, m.seconds, pages, m.peakGainKB, 0);
    state.counters["pdf_MB"] = QFileInfo(target).size() / 1048576.0;
}

void BM_ExportPdf(benchmark::State& state)
{
    ExportPdf(state, false);
}
void BM_ExportPdfOfTotal(benchmark::State& state)
{
    ExportPdf(state, true);
}

// Detail lines of the XLSX export: rows whose first cell holds a number (the order number is
// a value there; the group's caption in the same column is a text).
qint64 XlsxDetailRows(const QString& path)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), path, QStringLiteral("xl/worksheets/sheet1.xml")});
    if (!unzip.waitForFinished(600000) || unzip.exitCode() != 0)
        return -1;
    QXmlStreamReader xml(unzip.readAllStandardOutput());
    qint64 details = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != u"c")
            continue;
        const QString ref = xml.attributes().value(QLatin1String("r")).toString();
        if (ref.size() > 1 && ref[0] == u'A' && ref[1].isDigit() && xml.attributes().value(QLatin1String("t")).isEmpty())
            ++details;
    }
    return xml.hasError() ? -1 : details;
}

void BM_ExportXlsx(benchmark::State& state)
{
    const ItemsDb& db = Database(int(state.range(0)));
    ItemsReport r(db);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("items.xlsx"));
    {
        Tally tally;
        r.Hook(&tally);
        TVmXLSXWorkbookFilter filter(target);
        r.report->ExportReport(&filter);
        r.Hook(nullptr);
        const int pages = tally.lastPageFooter.mid(5).toInt();
        CheckTally(tally, db.expected, pages, "XLSX export");
        const qint64 details = XlsxDetailRows(target);
        Check(details == db.expected.rows, "XLSX holds " + std::to_string(details) + " numeric order cells");
    }

    Measured m;
    for (auto _ : state)
        TimeIteration(state, m, [&] {
            TVmXLSXWorkbookFilter filter(target);
            r.report->ExportReport(&filter);
        });
    SetCounters(state, db.expected, m.seconds, 0, m.peakGainKB, 0);
    state.counters["xlsx_MB"] = QFileInfo(target).size() / 1048576.0;
}

// The same query with sqlite3 alone, every column read as the report reads it (numbers as
// numbers, the discount as a float), summing qty to check the scan.
void BM_RawSqlite(benchmark::State& state)
{
    const ItemsDb& db = Database(int(state.range(0)));
    sqlite3* handle = nullptr;
    sqlite3_open_v2(db.path.toUtf8().constData(), &handle, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(handle, kSelect, -1, &stmt, nullptr) != SQLITE_OK)
        Fail(sqlite3_errmsg(handle));
    Measured m;
    for (auto _ : state) {
        qint64 rows = 0, orders = 0, items = 0, parts = 0, sumQty = 0;
        double discounts = 0;
        TimeIteration(state, m, [&] {
            sqlite3_reset(stmt);
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                ++rows;
                orders += sqlite3_column_int64(stmt, 0);
                items += sqlite3_column_int64(stmt, 1);
                parts += sqlite3_column_int64(stmt, 2);
                sumQty += sqlite3_column_int64(stmt, 3);
                discounts += sqlite3_column_double(stmt, 4);
            }
            benchmark::DoNotOptimize(orders + items + parts);
            benchmark::DoNotOptimize(discounts);
        });
        Check(rows == db.expected.rows && sumQty == db.expected.sumQty, "sqlite3 scan");
    }
    sqlite3_finalize(stmt);
    sqlite3_close(handle);
    SetCounters(state, db.expected, m.seconds, 0, m.peakGainKB, 0);
}

// What a preview window does when the first page is announced: fetch it and paint it at
// screen resolution. The worker goes on; the case ends once page 1 is on the image.
class FirstPageClient : public QObject {
public:
    explicit FirstPageClient(TVmPrinter* device) : m_device(device)
    {
        device->SetProgressClient(this);
        device->SetPreviewOpen(true);
    }
    ~FirstPageClient() override
    {
        if (m_device) {
            m_device->SetPreviewOpen(false);
            m_device->SetProgressClient(nullptr);
        }
    }
    bool painted = false;

protected:
    bool event(QEvent* e) override
    {
        if (int(e->type()) == vp::VM_PAGES_AVAILABLE && !painted && m_device) {
            if (std::optional<vp::Metafile> page = m_device->PageAt(1)) {
                QImage image(page->Width(), page->Height(), QImage::Format_RGB32);
                image.fill(Qt::white);
                QPainter painter(&image);
                page->Play(painter, QRectF(0, 0, image.width(), image.height()));
                painted = true;
            }
        }
        return QObject::event(e);
    }

private:
    QPointer<TVmPrinter> m_device;
};

struct FirstPageWindows : TVmPreviewInterface {
    static inline std::unique_ptr<FirstPageClient> window;
    QObject* OpenPreview(TVmPrinter* device) override
    {
        window = std::make_unique<FirstPageClient>(device);
        return window.get();
    }
    static std::unique_ptr<TVmPreviewInterface> Make() { return std::make_unique<FirstPageWindows>(); }
};

// From the call of a threaded preview to page 1 painted, while the worker goes on preparing the
// rest; the run is then stopped.
void BM_ThreadedPreviewFirstPage(benchmark::State& state)
{
    const ItemsDb& db = Database(int(state.range(0)));
    ItemsReport r(db);
    PreviewInterfaceClass() = &FirstPageWindows::Make;
    Measured m;
    for (auto _ : state) {
        TimeIteration(state, m, [&] {
            r.report->PreviewThreadedModeless();
            while (!FirstPageWindows::window || !FirstPageWindows::window->painted)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        });
        r.report->CancelRun();
        while (r.report->Busy())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        FirstPageWindows::window.reset();
        r.report->SetOutputDevice(nullptr);
    }
    PreviewInterfaceClass() = nullptr;
    state.counters["first_page_ms"] = m.seconds * 1000 / double(state.iterations());
}

// Fixed iterations so that one case takes a few seconds at either size.
#define ITEMS_CASE(fn, small, large)                                                        \
    BENCHMARK(fn)->Arg(10000)->Iterations(small)->UseManualTime()->Unit(benchmark::kMillisecond); \
    BENCHMARK(fn)->Arg(100000)->Iterations(large)->UseManualTime()->Unit(benchmark::kMillisecond)

ITEMS_CASE(BM_Pages, 10, 3);
ITEMS_CASE(BM_PagesCompressed, 10, 3);
ITEMS_CASE(BM_PagesOfTotal, 10, 3);
ITEMS_CASE(BM_ExportCsv, 10, 3);
ITEMS_CASE(BM_ExportXlsx, 5, 2);
ITEMS_CASE(BM_ExportPdf, 3, 1);
ITEMS_CASE(BM_ExportPdfOfTotal, 3, 1);
ITEMS_CASE(BM_RawSqlite, 200, 30);
ITEMS_CASE(BM_ExportHtml, 10, 3);
ITEMS_CASE(BM_ThreadedPreviewFirstPage, 20, 20);

// A million rows, once each: time per row and memory as at 100,000.
#define MILLION_CASE(fn) \
    BENCHMARK(fn)->Arg(1000000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond)
MILLION_CASE(BM_Pages);
MILLION_CASE(BM_PagesCompressed);
MILLION_CASE(BM_ExportCsv);
MILLION_CASE(BM_ExportHtml);
MILLION_CASE(BM_ExportPdf);
MILLION_CASE(BM_RawSqlite);

}  // namespace
