/*
 * Fills memo templates with computed values. Each non-empty "{...}" on a line is cut out and
 * compiled, and its line index and 1-based position are recorded. At each print every part is
 * computed and inserted back into a copy of the template. TVmExprMemo builds a fresh merger from
 * its lines when a run begins, lays out the merged lines at each print and restores its template
 * lines when the run ends.
 */
#include "library/VmCtrls/VmCtrls.h"
#include "library/VmCtrls/VmExprMemo_p.h"

namespace {

// A value may carry line breaks of its own (an address from a memo field): each CR LF, LF or CR
// breaks the memo's line there, so that the canvas and the export filters see separate lines.
QStringList SplitAtLineBreaks(const QStringList& lines)
{
    QStringList out;
    out.reserve(lines.size());
    for (const QString& line : lines) {
        qsizetype start = 0;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const QChar c = line.at(i);
            if (c != u'\r' && c != u'\n')
                continue;
            out.append(line.mid(start, i - start));
            if (c == u'\r' && i + 1 < line.size() && line.at(i + 1) == u'\n')
                ++i;
            start = i + 1;
        }
        // A line with no break is kept as it is; a trailing break leaves an empty line, so "x\n"
        // gives "x" and "".
        out.append(start == 0 ? line : line.mid(start));
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TVmMerger
// ---------------------------------------------------------------------------------------------

TVmMerger::TVmMerger() : DataSetList(&m_ownList) {}

TVmMerger::~TVmMerger()
{
    // Frees compiled parts even if EndPrinting was never reached.
    ReleaseParts();
}

// A "{" with no "}" after it on its line, a "}" before the first "{" and an empty "{}" are
// ordinary characters: the search goes on after them, so every line is scanned once.
void TVmMerger::ExtractParts()
{
    // Releasing first lets extraction run again on the same merger.
    if (IsPrepared)
        ReleaseParts();
    Parts.clear();
    OutputLines.clear();
    // With no source lines the merger stays unprepared and its template is not rebuilt.
    if (SourceLines.isEmpty())
        return;
    TemplateLines.clear();
    for (qsizetype k = 0; k < SourceLines.size(); ++k) {
        QString t = SourceLines.at(k);
        qsizetype from = 0;
        for (;;) {
            const qsizetype p = t.indexOf(u'{', from);
            if (p < 0)
                break;
            const qsizetype q = t.indexOf(u'}', p + 1);
            if (q < 0)
                break;
            const qsizetype n = q - p - 1;
            if (n == 0) {
                from = q + 1;
                continue;
            }
            const QString text = t.mid(p + 1, n);
            // For "Hi {Name}!": p is 3, q is 8 and n is 4, so "Name" is compiled, the line becomes
            // "Hi !" and InsertPos is 4.
            t.remove(p, n + 2);
            auto part = std::make_unique<TMemoEvaluator>();
            part->DatasetList = DataSetList;
            part->Compile(text);
            part->LineIndex = int(k);
            part->InsertPos = int(p) + 1;
            Parts.push_back(std::move(part));
            // The search restarts at p because the text after the part has moved left by n + 2.
            from = p;
        }
        TemplateLines.append(t);
    }
    IsPrepared = true;
}

void TVmMerger::MergeValues()
{
    if (!Parts.empty()) {
        OutputLines = TemplateLines;
        // Parts are processed last first, so an insertion never shifts a later part's position on
        // the same line; "{A}{B}" gives "AB".
        for (auto it = Parts.rbegin(); it != Parts.rend(); ++it) {
            const TVmEvResult r = (*it)->Compute();
            QString s;
            switch (r.ValueKind) {
            case evkInteger:
            case evkFloat:
                s = ResultToText(r);
                break;
            case evkString:
                s = r.Text();
                break;
            case evkBoolean:
                s = r.BoolValue ? QStringLiteral("True") : QStringLiteral("False");
                break;
            case evkError:
                // An error inserts nothing.
                break;
            }
            QString& line = OutputLines[(*it)->LineIndex];
            // The position is clamped to the line's length.
            line.insert(std::min<qsizetype>((*it)->InsertPos - 1, line.size()), s);
        }
        // Split only now: the parts' line indexes count the template's lines.
        OutputLines = SplitAtLineBreaks(OutputLines);
    } else if (!IsMerged) {
        // Without parts, the source is copied on the first merge only.
        OutputLines = SourceLines;
    }
    IsMerged = true;
}

void TVmMerger::ReleaseParts()
{
    if (IsPrepared) {
        TemplateLines.clear();
        IsPrepared = false;
        IsMerged = false;
    }
    OutputLines.clear();
    Parts.clear();
}

// ---------------------------------------------------------------------------------------------
// TVmExprMemo
// ---------------------------------------------------------------------------------------------

TVmExprMemo::TVmExprMemo(vp::Component* owner) : TVmCustomLabel(owner) {}

TVmExprMemo::~TVmExprMemo() = default;

void TVmExprMemo::BeginPrinting()
{
    m_merger = std::make_unique<TVmMerger>();
    m_merger->SourceLines = Lines();
    // The report's run datasets replace the merger's own list only when the report has them.
    if (TCustomVellum* report = OwnerReport(); report && report->RunDataSets())
        m_merger->DataSetList = report->RunDataSets();
    // Extraction must come after the source and dataset list are set, because Compile binds each
    // part to DataSetList.
    m_merger->ExtractParts();
    TVmCustomLabel::BeginPrinting();
}

void TVmExprMemo::PrintAt(const TVmPrintContext& context, int x, int y)
{
    // An empty caption makes the lines print instead of the name, which is shown again afterwards.
    SetCaption(QString());
    if (m_merger) {
        m_merger->MergeValues();
        // An unprepared merger, one with no source lines, leaves the label's lines untouched.
        if (m_merger->IsPrepared) {
            QStringList lines = m_merger->OutputLines;
            if (m_removeBlankLines)
                lines.removeIf([](const QString& line) { return line.isEmpty(); });
            SetLines(lines);
        }
    }
    TVmCustomLabel::PrintAt(context, x, y);
    SetCaption(Name());
}

void TVmExprMemo::EndPrinting()
{
    if (m_merger) {
        // The label gets its template lines back before the parts are freed.
        SetLines(m_merger->SourceLines);
        m_merger->ReleaseParts();
        m_merger.reset();
    }
    TVmCustomLabel::EndPrinting();
}
