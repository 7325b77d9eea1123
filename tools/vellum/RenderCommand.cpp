/*
 * Implements the `render` command, which runs one report of a design file into one output file or,
 * for PNG, a numbered set of files. RunRender passes the arguments to ParseOptions, which returns
 * either complete Options or a usage message, and a usage message exits with 2. Render then does
 * the work in order: it sets the database aliases, loads the design, chooses the report and
 * applies the parameters. Next it stages the output, opens the datasets and runs the report,
 * either through an export filter or into the page store that WritePages reads. An InterruptGuard
 * lives for the whole run, and once a signal has come, every exit path reports the run as
 * interrupted with exit code 128 plus the signal number.
 */
#include "tools/vellum/Command.h"

#include "tools/vellum/DesignFile.h"
#include "tools/vellum/Interrupt.h"
#include "tools/vellum/RenderProgress.h"
#include "tools/vellum/RunParameters.h"
#include "tools/vellum/StagedOutput.h"

#include "library/Vellum/Vellum.h"
#include "library/VmDesign/VmDesign.h"
#include "library/VmExport/VmExport.h"
#include "library/VmPrntr/VmPrntr.h"
#include "platform/core/Errors.h"
#include "platform/data/DataCancel.h"
#include "platform/data/DatabaseAliases.h"
#include "platform/draw/Metafile.h"
#include "platform/draw/PageRender.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

#include <optional>
#include <stdexcept>
#include <variant>

namespace {

// This text serves both as the command's help line and in the message shown when no design is
// given.
const char* const kUsage =
    "render DESIGN --out FILE [--report NAME] [--db ALIAS=TARGET] [--param NAME=VALUE] [--format F] [--quiet]   "
    "run a design's report into .vmp, .pdf, .png (FILE with %d), .txt, .csv, .htm or .xlsx";

// Prepared, Pdf and Png are written from the page store after the run; Text, Csv, Html and Xlsx
// are written during the run by an export filter (see MakeFilter).
enum class Format { Prepared, Pdf, Png, Text, Csv, Html, Xlsx };

// Once ParseOptions returns Options, design and out are non-empty and format is always set, taken
// from the out file's suffix if --format was not given.
struct Options {
    QString design;
    QString out;
    QString report;
    std::optional<Format> format;
    std::vector<std::pair<QString, QString>> aliases;
    std::vector<RunParameter> parameters;
    bool quiet = false;
};

// A failure of the run that is not the design's or the database's; the message says it all.
class RenderError : public std::runtime_error {
public:
    explicit RenderError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// Every message is one line: a driver's error may hold several.
QString OneLine(QString message)
{
    // A line break and the blanks on either side of it become one space, so "ERROR:  x \n  DETAIL:
    // y" becomes "ERROR:  x DETAIL: y"; blanks inside a line are kept.
    message.replace(QRegularExpression(QStringLiteral("\\s*[\\r\\n]+\\s*")), QStringLiteral(" "));
    return message.trimmed();
}

// The return value is meant to be the process's exit code: 1 by default, 2 for usage errors and
// 128 plus the signal number after an interrupt.
int Fail(const QString& message, int code = 1)
{
    QTextStream(stderr) << "vellum render: " << OneLine(message) << "\n";
    return code;
}

// The comparison ignores case, so a file named "OUT.PDF" gives Pdf. An empty name, such as the
// suffix of a file that has none, gives nullopt.
std::optional<Format> FormatNamed(const QString& name)
{
    const QString n = name.toLower();
    if (n == QLatin1String("vmp"))
        return Format::Prepared;
    if (n == QLatin1String("pdf"))
        return Format::Pdf;
    if (n == QLatin1String("png"))
        return Format::Png;
    if (n == QLatin1String("txt"))
        return Format::Text;
    if (n == QLatin1String("csv"))
        return Format::Csv;
    if (n == QLatin1String("htm") || n == QLatin1String("html"))
        return Format::Html;
    if (n == QLatin1String("xlsx"))
        return Format::Xlsx;
    return std::nullopt;
}

// NAME=VALUE with a non-empty name; the value may hold further '=' and may be empty.
std::optional<std::pair<QString, QString>> NameValue(const QString& text)
{
    const qsizetype eq = text.indexOf(QLatin1Char('='));
    // The check rejects both a missing '=' (indexOf gives -1) and a leading one (0). For "a==b"
    // the name is "a" and the value is "=b". A name made only of blanks, as in " =x", passes here
    // and becomes empty after trimming; the caller checks for that.
    if (eq <= 0)
        return std::nullopt;
    return std::make_pair(text.left(eq).trimmed(), text.mid(eq + 1));
}

// The options, or the message of a usage error.
std::variant<Options, QString> ParseOptions(const QStringList& args)
{
    Options o;
    for (qsizetype i = 0; i < args.size(); ++i) {
        QString arg = args[i];
        QString value;
        bool hasValue = false;
        // --name=value as well as --name value.
        if (arg.startsWith(QLatin1String("--")) && arg.contains(QLatin1Char('='))) {
            value = arg.mid(arg.indexOf(QLatin1Char('=')) + 1);
            arg = arg.left(arg.indexOf(QLatin1Char('=')));
            hasValue = true;
        }
        // Without an inline value, the next argument is taken whatever it looks like, and i is
        // advanced past it. So "--out --quiet" sets out to "--quiet".
        const auto takeValue = [&]() -> std::optional<QString> {
            if (hasValue)
                return value;
            if (i + 1 < args.size())
                return args[++i];
            return std::nullopt;
        };
        const bool takesValue = arg == QLatin1String("--out") || arg == QLatin1String("--report") ||
                                arg == QLatin1String("--format") || arg == QLatin1String("--db") ||
                                arg == QLatin1String("--param");
        if (arg == QLatin1String("--quiet") && !hasValue) {
            o.quiet = true;
            continue;
        }
        if (!takesValue) {
            // A lone "-" is not treated as an option, so it is taken as the design.
            if (arg.startsWith(QLatin1Char('-')) && arg.size() > 1)
                return QStringLiteral("unknown option %1").arg(arg);
            if (!o.design.isEmpty())
                return QStringLiteral("one design at a time: %1 and %2").arg(o.design, arg);
            o.design = arg;
            continue;
        }
        const std::optional<QString> v = takeValue();
        if (!v)
            return QStringLiteral("%1 needs a value").arg(arg);
        if (arg == QLatin1String("--out")) {
            o.out = *v;
        } else if (arg == QLatin1String("--report")) {
            o.report = *v;
        } else if (arg == QLatin1String("--format")) {
            // A later --format, --out or --report replaces an earlier one. Only --param refuses a
            // repeat, and --db aliases are kept in the order given.
            o.format = FormatNamed(*v);
            if (!o.format)
                return QStringLiteral("--format takes vmp, pdf, png, txt, csv, htm or xlsx, not '%1'").arg(*v);
        } else {
            const auto pair = NameValue(*v);
            if (!pair || pair->first.isEmpty())
                return QStringLiteral("%1 takes NAME=VALUE, not '%2'").arg(arg, *v);
            if (arg == QLatin1String("--db")) {
                o.aliases.push_back(*pair);
            } else {
                // The duplicate check ignores case, so "--param id=1 --param ID=2" is refused.
                for (const RunParameter& p : o.parameters)
                    if (p.name.compare(pair->first, Qt::CaseInsensitive) == 0)
                        return QStringLiteral("--param %1 is given twice").arg(pair->first);
                o.parameters.push_back({pair->first, pair->second});
            }
        }
    }
    if (o.design.isEmpty())
        return QStringLiteral("no design given; usage: vellum %1").arg(QLatin1String(kUsage));
    if (o.out.isEmpty())
        return QStringLiteral("--out FILE is required");
    if (!o.format) {
        // The format is inferred only when --format was absent. A PNG pattern such as
        // "page-%d.png" still ends in ".png", so it is recognised.
        o.format = FormatNamed(QFileInfo(o.out).suffix());
        if (!o.format)
            return QStringLiteral("cannot tell the format of %1: name it .vmp, .pdf, .png, .txt, .csv, .htm or .xlsx, or give "
                                  "--format")
                .arg(o.out);
    }
    return o;
}

TCustomVellum* ChooseReport(const vp::Component* root, const QString& name, const QString& design)
{
    // All report names are gathered first so that both error messages can list them.
    const QList<TCustomVellum*> reports = VmDesignReports(root);
    QStringList names;
    for (const TCustomVellum* r : reports)
        names << r->Name();
    if (reports.isEmpty())
        throw RenderError(QStringLiteral("%1 holds no report").arg(design));
    if (TCustomVellum* report = VmFindDesignReport(root, name))
        return report;
    // This branch is reached only when no report was found for the empty name. The message then
    // asks for a choice and lists the names there are.
    if (name.isEmpty())
        throw RenderError(QStringLiteral("%1 holds several reports (%2): choose one with --report NAME")
                              .arg(design, names.join(QStringLiteral(", "))));
    throw RenderError(
        QStringLiteral("%1 has no report %2; its reports: %3").arg(design, name, names.join(QStringLiteral(", "))));
}

QString Pages(int count)
{
    return count == 1 ? QStringLiteral("1 page") : QStringLiteral("%1 pages").arg(count);
}

// The name of page `n` of a PNG set.
QString PageFile(const QString& pattern, int n)
{
    // Every "%d" in the pattern is replaced: for "out-%d.png" and page 3 this gives "out-3.png". A
    // pattern without "%d" comes back unchanged.
    QString name = pattern;
    return name.replace(QStringLiteral("%d"), QString::number(n));
}

std::unique_ptr<TVmExportFilter> MakeFilter(Format format, const QString& file)
{
    switch (format) {
    case Format::Text: return std::make_unique<TVmAsciiExportFilter>(file);
    case Format::Csv: return std::make_unique<TVmCommaSeparatedFilter>(file);
    case Format::Html: return std::make_unique<TVmHTMLDocumentFilter>(file);
    case Format::Xlsx: return std::make_unique<TVmXLSXWorkbookFilter>(file);
    // Prepared, Pdf and Png get no filter, and for them Render generates pages and calls
    // WritePages instead.
    default: return nullptr;
    }
}

// This is an empty type thrown only to unwind to Render's catch; the signal number is read from
// InterruptGuard there.
class Interrupted {};

void StopIfInterrupted()
{
    // This check is called between steps and inside the per-page loops, so a signal during a long
    // write ends the work before the next page.
    if (InterruptGuard::Interrupted())
        throw Interrupted();
}

// Writes the pages the run left on the report's device into the staged files. `first` is the
// staged file of the target (of page 1 for PNG).
QString WritePages(TCustomVellum* report, Format format, const QString& target, const QString& first,
                   StagedOutput& staged)
{
    // These are the pages GeneratePages left on the report's current output device.
    TVmPageList& pages = report->OutputDevice()->Pages();
    const int count = pages.StoredCount();
    // A PDF cannot hold no page (a writer adds a blank one): an empty report is refused for every
    // output alike, as `vellum convert` does.
    if (count == 0)
        throw RenderError(QStringLiteral("the report made no pages; nothing written"));
    switch (format) {
    case Format::Prepared:
        pages.CopyToFile(first);
        return QStringLiteral("%1: %2").arg(target, Pages(count));
    case Format::Pdf: {
        // Page by page: a long report is never held whole.
        const QString title = report->ReportTitle();
        // The page callback runs once per page, so a signal throws Interrupted out of the PDF
        // writer mid-document. When the report has no title, the PDF's title is the target's base
        // name, so "out/sales.pdf" gives "sales".
        vp::WritePagesPdf(
            count,
            [&pages](int n) {
                StopIfInterrupted();
                return vp::Metafile::LoadFromBytes(*pages.FetchPage(n));
            },
            first, title.isEmpty() ? QFileInfo(target).completeBaseName() : title);
        return QStringLiteral("%1: %2").arg(target, Pages(count));
    }
    case Format::Png: {
        // The page count is known only after the run, so this check cannot happen during parsing.
        // A single page with no "%d" is written to the target name itself.
        if (count > 1 && !target.contains(QLatin1String("%d")))
            throw RenderError(QStringLiteral("the report made %1 pages: %2 needs %d for the page number; nothing written")
                                  .arg(count)
                                  .arg(target));
        for (int n = 1; n <= count; ++n) {
            StopIfInterrupted();
            // Page 1's file was staged before the run; the other pages are staged as they come, so
            // Commit covers the whole set.
            const QString file = n == 1 ? first : staged.Stage(PageFile(target, n));
            const vp::Metafile page = vp::Metafile::LoadFromBytes(*pages.FetchPage(n));
            if (!vp::RenderPageImage(page).save(file, "PNG"))
                throw RenderError(QStringLiteral("cannot write %1").arg(PageFile(target, n)));
        }
        if (count == 1)
            return QStringLiteral("%1: 1 page").arg(PageFile(target, 1));
        // For the target "p-%d.png" and 3 pages, this gives "p-%d.png: 3 pages, p-1.png to
        // p-3.png".
        return QStringLiteral("%1: %2, %3 to %4")
            .arg(target, Pages(count), QFileInfo(PageFile(target, 1)).fileName(),
                 QFileInfo(PageFile(target, count)).fileName());
    }
    // Export formats never reach this point, because Render calls WritePages only when it has no
    // filter.
    default: return {};
    }
}

int Render(const Options& o)
{
    // The guard lives until the function returns, so the catch blocks and the final Fail can still
    // read the signal.
    InterruptGuard interrupt;
    try {
        for (const auto& [alias, target] : o.aliases) {
            // Every target is checked before it is set, and a bad target exits with 2, like a
            // usage error. The target is shown with its credentials redacted.
            if (!vp::ParseDatabaseTarget(target))
                return Fail(QStringLiteral("--db %1: '%2' is not a database target (sqlite:PATH, a .sqlite or .db file, "
                                           "postgresql://... or postgresql:KEYWORDS)")
                                .arg(alias, vp::RedactCredentials(target)),
                            2);
            vp::SetDatabaseAlias(alias, target);
        }
        // The datasets stay closed here, so that parameters can be given to their queries before
        // they open.
        LoadedDesign design = LoadDesignClosed(ReadDesignTree(o.design), o.design);
        // Unwatched before the design and its report go, whatever happens.
        struct Unwatch {
            // This object is declared after design, so it is destroyed first. Any exception thrown
            // after Watch(report) therefore unwatches the report before the design that holds it
            // goes.
            InterruptGuard& guard;
            ~Unwatch() { guard.Watch(nullptr); }
        } unwatch{interrupt};
        TCustomVellum* report = ChooseReport(design.root.get(), o.report, o.design);
        ApplyRunParameters(o.parameters, design.root.get(), report);

        // The output is checked before the run, which may be long: an unwritable target fails
        // at once.
        StagedOutput staged;
        const Format format = *o.format;
        // The output is staged under page 1's name for PNG and under the target itself otherwise;
        // export filters and WritePages write to this staged file.
        const QString first = staged.Stage(format == Format::Png ? PageFile(o.out, 1) : o.out);

        {
            // The cancel check is handed in only for this block, which covers just the opening of
            // the datasets.
            const vp::DataCancelScope cancel([] { return InterruptGuard::Interrupted(); });
            design.OpenDataSets();
        }
        // A signal that came while the datasets were opening stops the run here, before any output
        // is made.
        StopIfInterrupted();
        // This check has to come after the datasets open, because whether a master feeds a
        // parameter depends on the master's fields.
        CheckRunParametersUsed(o.parameters, design.root.get(), report);

        // When --quiet is given or standard error is not a terminal, the progress object is
        // disabled, and Attach does nothing.
        RenderProgress progress(report, !o.quiet && RenderProgress::StderrIsTerminal());
        if (!report->NewOutputDevice())
            throw RenderError(QStringLiteral("the report is busy"));
        // Attach must come after NewOutputDevice, because it registers with the device current at
        // that moment.
        progress.Attach();
        // A signal that comes before the run has begun (when cancelling it does nothing) stops
        // it as it begins.
        TVmReportBeforePrintEvent own = report->BeforePrint;
        // The report's own handler is copied and called first; only after it is the run vetoed if
        // a signal has come.
        report->BeforePrint = [own](TCustomVellum* sender, bool& print) {
            if (own)
                own(sender, print);
            if (InterruptGuard::Interrupted())
                print = false;
        };
        // Watching starts only once the run is fully set up. Watch also cancels at once if a
        // signal has already arrived.
        interrupt.Watch(report);
        std::unique_ptr<TVmExportFilter> filter = MakeFilter(format, first);
        if (filter)
            report->ExportReport(filter.get());
        else
            report->GeneratePages(false);
        // From here on, a signal no longer cancels the report; it is noticed only by the later
        // StopIfInterrupted checks.
        interrupt.Watch(nullptr);
        // The progress line is cleared before anything else is printed, so that the next message
        // starts on a clean line.
        progress.Clear();
        // The signal is checked first, so a cancel caused by a signal exits with 128 plus its
        // number. A cancel with no signal behind it is a plain failure with code 1.
        StopIfInterrupted();
        if (report->CancelRequested())
            throw RenderError(QStringLiteral("the run was cancelled; nothing written"));

        QString written;
        if (filter)
            written = QStringLiteral("%1: %2").arg(o.out, Pages(report->PageCounter()));
        else
            written = WritePages(report, format, o.out, first, staged);
        // This last check comes before Commit, so a signal that arrives while pages are being
        // written still leaves the output uncommitted.
        StopIfInterrupted();
        staged.Commit();
        if (!o.quiet)
            QTextStream(stdout) << written << "\n";
        return 0;
    } catch (const Interrupted&) {
    } catch (const vp::design::DesignError& e) {
        // In each catch, an error is reported as itself only if no signal has come. Otherwise, for
        // example for a database wait broken off by a cancel, control falls through to the
        // interrupted message.
        if (!InterruptGuard::Interrupted())
            return Fail(QString::fromUtf8(e.what()));
    } catch (const vp::EDatabaseError& e) {
        if (!InterruptGuard::Interrupted())
            return Fail(QStringLiteral("database error: %1").arg(e.Message()));
    } catch (const std::exception& e) {
        if (!InterruptGuard::Interrupted())
            return Fail(QString::fromUtf8(e.what()));
    }
    // This line is reached through Interrupted or through any error caught after a signal. SIGINT
    // (2) gives exit code 130 and SIGTERM (15) gives 143.
    return Fail(QStringLiteral("interrupted; nothing written"), InterruptGuard::ExitCode());
}

int RunRender(const QStringList& args)
{
    auto parsed = ParseOptions(args);
    if (const QString* error = std::get_if<QString>(&parsed))
        return Fail(*error, 2);
    return Render(std::get<Options>(parsed));
}

// This namespace-scope object ties the command name, the usage text and RunRender together.
VellumCommand render("render", kUsage, RunRender);

}  // namespace
