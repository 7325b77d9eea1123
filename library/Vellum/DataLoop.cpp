/*
 * Runs the data loop of report controllers, which emits bands to the owning report. Group breaks
 * are found by comparing each group's evaluated value with the previous record's. Group headers
 * and footers are emitted, and headers are reprinted on a new page. Query parameters are refreshed
 * from the report's named values, and TVmController walks a dataset or OnNeedData and emits
 * header, detail, nested and footer bands. BeginRun must come before RunLoop, because it compiles
 * each group's expression and resets the per-group TVmGroupState that the loop reads; EndRun then
 * discards the compiled expressions.
 */
#include "library/Vellum/Vellum.h"

#include "platform/data/DataSet.h"
#include "platform/core/Locale.h"
#include "platform/core/Messages.h"
#include "platform/data/Query.h"

#include <QDate>
#include <QElapsedTimer>

#include <optional>

// ---------------------------------------------------------------------------------------------
// Groups
// ---------------------------------------------------------------------------------------------

namespace {

// Values of different kinds never match; two error results count as equal, so a group whose
// expression keeps failing does not break on every record. Floats compare exactly.
bool SameValue(const TVmEvResult& a, const TVmEvResult& b)
{
    if (a.ValueKind != b.ValueKind)
        return false;
    switch (a.ValueKind) {
    case evkInteger: return a.IntValue == b.IntValue;
    case evkFloat: return a.FloatValue == b.FloatValue;
    case evkString: return a.TextValue == b.TextValue;
    case evkBoolean: return a.BoolValue == b.BoolValue;
    case evkError: return true;
    }
    return true;
}

// The first call after a reset always breaks, so the first record prints every group header. For
// values "A", "A", "B" the flags are break, none, break.
void CheckGroup(TVmGroup* group, TVmGroupState& state)
{
    state.BreakFlag = false;
    TVmEvResult value = group->GroupEvaluator()->Compute();
    if (!state.HasValue) {
        state.LastValue = value;
        state.BreakFlag = true;
        state.HasValue = true;
        return;
    }
    if (!SameValue(value, state.LastValue)) {
        state.BreakFlag = true;
        state.LastValue = value;
    }
}

QDate StrToDate(const QString& text)
{
    return vp::ParseShortDate(text, vp::ShortDateForm::Picture);
}

// Tries each format in turn on the trimmed text and takes the first that parses; a default QTime,
// which is invalid, when none does.
QTime StrToTime(const QString& text)
{
    const QString t = text.trimmed();
    for (const char* f : {"h:mm:ss AP", "h:mm AP", "H:mm:ss", "H:mm", "h:mm:ss ap", "h:mm ap"})
        if (QTime v = QTime::fromString(t, QString::fromLatin1(f)); v.isValid())
            return v;
    return {};
}

// Text without a space is taken as a date at midnight. Otherwise the text before the first space
// must be a valid date and the rest a valid time, or the result is an invalid QDateTime.
QDateTime StrToDateTime(const QString& text)
{
    const QString t = text.trimmed();
    const int space = t.indexOf(QLatin1Char(' '));
    if (space < 0) {
        const QDate d = StrToDate(t);
        return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
    }
    const QDate d = StrToDate(t.left(space));
    const QTime time = StrToTime(t.mid(space + 1));
    return d.isValid() && time.isValid() ? QDateTime(d, time) : QDateTime();
}

void ProcessMessages()
{
    vp::ProcessPendingMessages();
}

// Before each record: asking the event loop costs a poll() system call, a fifth of a fast run
// when done for every record. A window cannot tell a few milliseconds apart, so between records
// the queue is looked at once per interval; the cancellation flags are still read every record.
void ProcessMessagesBetweenRecords()
{
    constexpr qint64 kIntervalNs = 4'000'000;
    // Each thread keeps its own timer, so a worker's run and the calling thread do not share
    // intervals; the first call on a thread always processes, since the timer is not yet valid.
    thread_local QElapsedTimer last;
    if (last.isValid() && last.nsecsElapsed() < kIntervalNs)
        return;
    vp::ProcessPendingMessages();
    last.start();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TVmCustomController
// ---------------------------------------------------------------------------------------------

void TVmCustomController::Emit(TVmCustomBand* band) const
{
    // Without an owner report nothing is emitted.
    if (m_ownerReport)
        m_ownerReport->EmitBand(band);
}

void TVmCustomController::AddExpressionClient(TVmPrintable* client)
{
    if (client)
        m_expressionClients.push_back(client);
}

void TVmCustomController::NotifyExpressionClients(int code)
{
    // Iterates a copy, so a client that changes the list from ReportNotify cannot invalidate the
    // loop.
    for (TVmPrintable* client : std::vector<TVmPrintable*>(m_expressionClients))
        client->ReportNotify(this, code);
}

bool TVmCustomController::IsOpenDataSet(const vp::DataSet* dataSet)
{
    return dataSet && dataSet->Active();
}

// Nested controllers before and after this one are reset first. Each group's evaluator then reads
// the run's datasets and the report's Functions, so this must run once the report has gathered
// RunDataSets.
void TVmCustomController::BeginRun()
{
    m_expressionClients.clear();
    for (TVmCustomController* c : m_beforeList)
        c->BeginRun();
    for (TVmCustomController* c : m_afterList)
        c->BeginRun();
    for (TVmGroup* g : m_groupChain) {
        TVmEvaluator* e = g->GroupEvaluator();
        if (m_ownerReport) {
            e->DatasetList = m_ownerReport->RunDataSets();
            e->LocalEnvironment = m_ownerReport->Functions();
        }
        e->Compile(g->Expression());
        m_groupStates[g] = TVmGroupState();
    }
}

void TVmCustomController::EndRun()
{
    for (TVmCustomController* c : m_beforeList)
        c->EndRun();
    for (TVmCustomController* c : m_afterList)
        c->EndRun();
    for (TVmGroup* g : m_groupChain)
        g->GroupEvaluator()->Discard();
    m_groupStates.clear();
}

// Forces a break in every group from `index` inward and stores their current values as the new
// baseline. A change in an outer group thus restarts inner groups whose own value did not change.
void TVmCustomController::BreakFrom(size_t index)
{
    for (size_t i = index; i < m_groupChain.size(); ++i) {
        TVmGroup* g = m_groupChain[i];
        TVmGroupState& state = GroupState(g);
        state.LastValue = g->GroupEvaluator()->Compute();
        state.BreakFlag = true;
        state.HasValue = true;
    }
}

void TVmCustomController::RunLoop()
{
    if (PrintIfEmpty())
        PrintWhenEmpty();
}

// Checks from the outermost group; the first group that breaks ends the check, and BreakFrom flags
// every group inside it. Answers whether any group broke.
bool TVmCustomController::DetectGroupBreaks()
{
    for (size_t i = 0; i < m_groupChain.size(); ++i) {
        TVmGroupState& state = GroupState(m_groupChain[i]);
        CheckGroup(m_groupChain[i], state);
        if (state.BreakFlag) {
            BreakFrom(i + 1);
            return true;
        }
    }
    return false;
}

namespace {

// Keeps a count raised for its own lifetime, including when an exception leaves the scope; it
// cannot be copied, so the count cannot be lowered twice.
struct Counting {
    int& n;
    explicit Counting(int& count) : n(count) { ++n; }
    ~Counting() { --n; }
    Counting(const Counting&) = delete;
    Counting& operator=(const Counting&) = delete;
};

}  // namespace

void TVmCustomController::PrintGroupHeaders()
{
    // While the count is above zero ReprintGroupHeaders does nothing, so a page change reached
    // from these bands cannot print them again.
    const Counting printing(m_groupBandsPrinting);
    for (TVmGroup* g : std::vector<TVmGroup*>(m_groupChain)) {
        if (!GroupState(g).BreakFlag)
            continue;
        Emit(g);
        TVmGroupState& state = GroupState(g);
        // An open header and the page it printed on are what ReprintGroupHeaders tests.
        state.HeaderOpen = true;
        state.HeaderPage = m_ownerReport ? m_ownerReport->PageCounter() : 0;
    }
}

void TVmCustomController::PrintGroupFooters()
{
    // Footers go from the innermost group outward, so an inner group closes before its outer one;
    // a group without a footer band still closes its header.
    const Counting printing(m_groupBandsPrinting);
    const std::vector<TVmGroup*> chain = m_groupChain;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        TVmGroup* g = *it;
        if (!GroupState(g).BreakFlag)
            continue;
        if (g->FooterBand())
            Emit(g->FooterBand());
        GroupState(g).HeaderOpen = false;
    }
}

void TVmCustomController::ReprintGroupHeaders()
{
    // The break flags of a record stay set while its detail and nested loops print, which may
    // take several pages; only group bands being printed right now stop the reprint.
    if (m_groupBandsPrinting > 0)
        return;
    // Controllers before this one reprint first, then this one, then those after, matching their
    // print order.
    for (TVmCustomController* c : std::vector<TVmCustomController*>(m_beforeList))
        c->ReprintGroupHeaders();
    const int page = m_ownerReport ? m_ownerReport->PageCounter() : 0;
    bool flagged = false;
    for (size_t i = 0; i < m_groupChain.size(); ++i) {
        TVmGroup* g = m_groupChain[i];
        TVmGroupState& state = GroupState(g);
        // Only the outermost qualifying group is flagged; BreakFrom then flags all groups inside
        // it, whatever their own ReprintOnNewPage. For the chain [A, B], with A's header on page 2
        // and the page now 3, both headers print and A records page 3.
        state.BreakFlag = g->ReprintOnNewPage() && state.HeaderOpen && state.HeaderPage != page;
        if (state.BreakFlag) {
            state.HeaderPage = page;
            BreakFrom(i + 1);
            flagged = true;
            break;
        }
    }
    if (flagged)
        PrintGroupHeaders();
    for (TVmCustomController* c : std::vector<TVmCustomController*>(m_afterList))
        c->ReprintGroupHeaders();
}

void TVmCustomController::RefreshQueryParams(vp::DataSet* dataSet, TVmEvEnvironment* environment)
{
    // Only a Query is refreshed. Each parameter named in `environment` is set only when the
    // value's kind fits the parameter's type; date and time types take text that must parse, and
    // anything else leaves the parameter unchanged.
    auto* query = qobject_cast<vp::Query*>(dataSet);
    if (!query || !environment)
        return;
    query->Close();
    for (int i = 0; i < query->ParamCount(); ++i) {
        vp::Param* param = query->Params(i);
        if (environment->IndexOf(param->Name()) < 0)
            continue;
        TVmEvResult v;
        environment->ValueOf(param->Name(), v);
        using K = vp::FieldKind;
        switch (param->DataType()) {
        case K::String:
            if (v.ValueKind == evkString)
                param->SetAsString(v.Text());
            break;
        case K::SmallInt:
        case K::Integer:
        case K::Word:
            if (v.ValueKind == evkInteger)
                param->SetValue(v.IntValue);
            break;
        case K::Boolean:
            if (v.ValueKind == evkBoolean)
                param->SetValue(v.BoolValue);
            break;
        case K::Float:
        case K::Currency:
        case K::BCD:
            if (v.ValueKind == evkFloat)
                param->SetValue(v.FloatValue);
            break;
        case K::Date:
            if (v.ValueKind == evkString)
                if (QDate d = StrToDate(v.Text()); d.isValid())
                    param->SetValue(d);
            break;
        case K::Time:
            if (v.ValueKind == evkString)
                if (QTime t = StrToTime(v.Text()); t.isValid())
                    param->SetValue(t);
            break;
        case K::DateTime:
            if (v.ValueKind == evkString)
                if (QDateTime t = StrToDateTime(v.Text()); t.isValid())
                    param->SetValue(t);
            break;
        default:
            break;
        }
    }
    query->Open();
}

// ---------------------------------------------------------------------------------------------
// TVmController
// ---------------------------------------------------------------------------------------------

void TVmController::ListDataSets()
{
    TCustomVellum* report = OwnerReport();
    TVmDataSetList* list = report ? report->RunDataSets() : nullptr;
    // The dataset is listed once, only during a run and only while it is open.
    if (list && IsOpenDataSet(m_dataSet) && !list->contains(m_dataSet))
        list->append(m_dataSet);
}

void TVmController::BeginRun()
{
    TVmCustomController::BeginRun();
    QueryRefresh = false;
    auto* query = qobject_cast<vp::Query*>(m_dataSet);
    TCustomVellum* report = OwnerReport();
    if (!query || !report)
        return;
    // Any parameter whose upper-cased name is a named value of Functions makes RunLoop refresh the
    // query before walking it.
    for (int i = 0; i < query->ParamCount(); ++i)
        if (report->Functions()->IndexOf(query->Params(i)->Name().toUpper()) >= 0) {
            QueryRefresh = true;
            break;
        }
}

void TVmController::PrintWhenEmpty()
{
    Emit(m_headerBand);
    PrintNestedBefore();
    Emit(m_detailBand);
    PrintNestedAfter();
    Emit(m_footerBand);
}

void TVmController::RunLoop()
{
    TCustomVellum* report = OwnerReport();
    // Each loop, such as one per master record of a nested loop, starts without a group value, so
    // its first record breaks every group.
    for (TVmGroup* g : GroupChain())
        GroupState(g).HasValue = false;
    // The detail printed for an empty source is no record: totals do not count it, in the
    // first run as in every later one and for every master record of a nested loop.
    if (m_detailBand)
        m_detailBand->SetOwningController(nullptr);
    // Without an open dataset or an OnNeedData handler there are no records to walk, only the
    // empty printing.
    if ((!IsOpenDataSet(m_dataSet) && !OnNeedData) || !report) {
        if (PrintIfEmpty())
            PrintWhenEmpty();
        return;
    }

    bool moreData = true;
    const bool useDataSet = IsOpenDataSet(m_dataSet);
    // Counting the records may take the database a scan of its own: it waits until the first
    // page is out (or a few hundred records are), so that a preview shows page 1 without it.
    std::optional<int> divisor;
    auto* vellum = qobject_cast<TVellum*>(report);
    if (useDataSet) {
        if (QueryRefresh)
            RefreshQueryParams(m_dataSet, report->Functions());
        m_dataSet->First();
        moreData = !m_dataSet->Eof();
        if (!moreData && PrintIfEmpty())
            PrintWhenEmpty();
    } else if (OnNeedData && !IsDesigning()) {
        // The handler sets moreData; false here means there is no record.
        OnNeedData(Host(), moreData);
    }

    DetailCounter = 0;
    // From here on the detail band counts records, after any empty printing above.
    if (m_detailBand)
        m_detailBand->SetOwningController(this);
    if (!moreData)
        return;

    // One message pass before any band prints, so a cancel made by then stops the loop with
    // nothing printed.
    ProcessMessages();
    if (report->CancelRequested())
        return;

    TVmPrinter* device = report->RunDevice();
    // Progress is reported only for the TVellum's own dataset, because RecordCount counts that
    // one.
    const bool reportsProgress = vellum && useDataSet && vellum->DataSet() == m_dataSet && device;
    const bool hostIsReport = Host() == report;
    if (m_headerBand) {
        Emit(m_headerBand);
        if (hostIsReport)
            report->SetSkipNextPageBreak(true);
    }
    // On the first page of a loop the report hosts, the enabled columnHeader band prints once
    // after the header.
    if (report->PageCounter() <= 1 && hostIsReport)
        if (TVmCustomBand* columnHeader = report->Bands()->BandByIndex(3);
            columnHeader && columnHeader->Enabled()) {
            report->EmitBand(columnHeader);
            report->SetSkipNextPageBreak(true);
        }

    DetectGroupBreaks();
    while (moreData) {
        ProcessMessagesBetweenRecords();
        // The device's cancel is read on every record, while messages are processed only once per
        // interval.
        if (device && device->Cancelled())
            return;
        ++DetailCounter;
        PrintGroupHeaders();
        PrintNestedBefore();
        Emit(m_detailBand);
        PrintNestedAfter();
        if (useDataSet) {
            m_dataSet->Next();
            moreData = !m_dataSet->Eof();
        } else {
            moreData = false;
            if (OnNeedData && !IsDesigning())
                OnNeedData(Host(), moreData);
        }
        // The break is found on the record just reached. The dataset steps back so the ending
        // group's footers see its last record, then steps forward again; OnNeedData data cannot
        // step back.
        if (DetectGroupBreaks()) {
            if (useDataSet)
                m_dataSet->Prior();
            PrintGroupFooters();
            if (useDataSet)
                m_dataSet->Next();
        }
        if (reportsProgress) {
            // The divisor is taken once: after page 1, at 200 records, or at the last record. With
            // 1000 records and DetailCounter 250 the progress is 25; the qint64 keeps
            // DetailCounter * 100 from overflowing.
            if (!divisor && (report->PageCounter() > 1 || DetailCounter >= 200 || !moreData))
                divisor = vellum->RecordCount();
            if (divisor && *divisor != 0)
                device->SetProgress(int(qint64(DetailCounter) * 100 / *divisor));
        }
    }

    // Inverting the flags prints each footer once at the end: groups whose footer has just printed
    // in the loop keep a false flag, and all others close now.
    for (TVmGroup* g : GroupChain())
        GroupState(g).BreakFlag = !GroupState(g).BreakFlag;
    PrintGroupFooters();
    if (m_footerBand) {
        // A footer with no page counted yet starts a page first.
        if (report->PageCounter() == 0)
            report->StartNewPage();
        Emit(m_footerBand);
    }
}
