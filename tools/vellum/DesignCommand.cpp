/*
 * Implements the `design` command, which checks, rewrites or draws a design file, depending on its
 * first argument. A check reads the design into a tree and loads it over and over. After each load
 * error, it takes the faulty block or assignment out of the tree and loads again, so that one run
 * can list many problems. A save loads the design with its datasets closed, turns the components
 * back into a tree, and puts `Active = True` back on the datasets the file stored as open. A png
 * loads the design closed, finds one report and paints its design surface into an image at a fixed
 * dpi.
 */
#include "tools/vellum/Command.h"

#include "tools/vellum/DesignFile.h"

#include "library/Vellum/Vellum.h"
#include "library/VmDesign/VmDesign.h"
#include "platform/data/DataSet.h"
#include "platform/design/DesignBinding.h"

#include "library/Vm3Const/VmError.h"
#include "platform/core/LengthUnits.h"
#include "platform/draw/PainterCanvas.h"

#include <QImage>
#include <QSaveFile>
#include <QTextStream>

#include <cmath>
#include <exception>
#include <optional>
#include <variant>

namespace {

using vp::design::Assignment;
using vp::design::DesignError;
using vp::design::Object;

// Loading stops at the first fault; the check takes out what was at fault and loads again, up
// to this many times, so that one run reports every problem.
constexpr int kMaxRounds = 500;
// The check stops collecting once it has this many messages, even if loading could still go
// further.
constexpr int kMaxProblems = 100;

// Design names are compared without regard to case, so "Query1" matches "query1".
bool Contains(const QStringList& names, const QString& name)
{
    return names.contains(name, Qt::CaseInsensitive);
}

// Walks the block and every block nested in it, depth first, and keeps only the names that are not
// empty. A later assignment that names any of these blocks is then known to fail because of the
// removal.
void CollectNames(const Object& o, QStringList& names)
{
    if (!o.name.isEmpty())
        names << o.name;
    for (const Object& child : o.children)
        CollectNames(child, names);
}

// What stands on a line of the design: a block, or an assignment of a block.
struct Place {
    // The owner of the vector that `index` points into. That vector is `children` when `isObject`
    // is set, and `properties` otherwise.
    Object* parent = nullptr;  // the block holding it
    std::size_t index = 0;
    bool isObject = false;
    // The line on which the block or assignment starts. It is compared with the line of the error.
    int line = 0;
};

// The block or assignment that starts on `line`, else the last assignment that starts before it
// (a value written over several lines). Never the top block itself.
std::optional<Place> FindPlace(Object& o, int line, int depth = 0)
{
    // Keeps the candidate with the highest start line that is not past `line`. Because the test is
    // a strict `>`, the first candidate seen wins a tie. For example, with assignments starting on
    // 10 and 13 and a block on 11, a fault on 12 picks the block on 11.
    std::optional<Place> best;
    auto consider = [&](const Place& p) {
        if (p.line <= line && (!best || p.line > best->line))
            best = p;
    };
    for (std::size_t i = 0; i < o.properties.size(); ++i)
        consider({&o, i, false, o.properties[i].line});
    // Blocks nested deeper than `maxDepth` are not searched, so a fault inside them finds only a
    // place above them.
    if (depth < vp::design::Limits().maxDepth) {
        for (std::size_t i = 0; i < o.children.size(); ++i) {
            consider({&o, i, true, o.children[i].line});
            if (std::optional<Place> inner = FindPlace(o.children[i], line, depth + 1))
                consider(*inner);
        }
    }
    return best;
}

// Takes out of `tree` what a problem at `line` was about, so that loading can go past it. False
// when nothing can be taken out (the fault is the design's as a whole). `consequence` is set for
// an assignment that only named a block taken out before: its fault was already reported.
bool TakeOut(Object& tree, int line, QStringList& removed, bool& consequence)
{
    consequence = false;
    // A line of 0 or less means the error has no position, and the top block's own line means the
    // whole design is at fault. Either way, nothing is taken out and the check ends.
    if (line <= 0 || line == tree.line)
        return false;
    const std::optional<Place> place = FindPlace(tree, line);
    if (!place)
        return false;
    if (place->isObject) {
        // The fault lies inside this block but on none of its assignments. The whole block is not
        // removed for that, so loading stops here.
        if (place->line != line)
            return false;
        // The names are gathered before the erase, because the erase destroys the subtree they
        // live in.
        CollectNames(place->parent->children[place->index], removed);
        place->parent->children.erase(place->parent->children.begin() + std::ptrdiff_t(place->index));
        return true;
    }
    const Assignment& a = place->parent->properties[place->index];
    // Suppose block Query1 was taken out in an earlier round, and `DataSet = Query1` now fails.
    // That message is marked as a consequence and is not reported a second time.
    consequence = a.value.kind == vp::design::Value::Kind::Identifier && Contains(removed, a.value.text);
    place->parent->properties.erase(place->parent->properties.begin() + std::ptrdiff_t(place->index));
    return true;
}

// Joins the names of the reports found under `root` with commas, or gives "none" when there are no
// reports.
QString ReportNames(const vp::Component* root)
{
    QStringList names;
    for (const TCustomVellum* report : VmDesignReports(root))
        names << report->Name();
    return names.isEmpty() ? QStringLiteral("none") : names.join(QStringLiteral(", "));
}

// Returns 0 only when the file loads with no problem at all. If the file loads only after some
// parts were taken out, it still returns 1 and prints every problem collected.
int Check(const QString& path)
{
    Object tree;
    QStringList problems;
    bool readable = true;
    try {
        tree = ReadDesignTree(path);
    } catch (const DesignError& e) {
        // Past a syntax error nothing more can be read.
        problems << QString::fromUtf8(e.what());
        readable = false;
    }
    QStringList removed;
    // The loop ends on an unreadable file, after kMaxRounds loads, or once kMaxProblems messages
    // have been collected.
    for (int round = 0; readable && round < kMaxRounds && problems.size() < kMaxProblems; ++round) {
        try {
            const LoadedDesign design = LoadDesignClosed(tree, path);
            // A load that succeeds after removals does not make the file correct. The problems
            // already found are printed below.
            if (problems.isEmpty()) {
                QTextStream(stdout) << path << ": ok, " << CountComponents(design.root.get())
                                    << " components, reports: " << ReportNames(design.root.get()) << "\n";
                return 0;
            }
            break;
        } catch (const DesignError& e) {
            bool consequence = false;
            // LoadDesignClosed takes the tree by value, so each round loads a copy, and `tree`
            // keeps every removal made so far.
            const bool goOn = TakeOut(tree, e.Line(), removed, consequence);
            if (!consequence)
                problems << QString::fromUtf8(e.what());
            if (!goOn)
                break;
        } catch (const std::exception& e) {
            // Errors other than DesignError carry no line that could be taken out, so the check
            // stops after recording them.
            problems << QStringLiteral("%1: %2").arg(path, QString::fromUtf8(e.what()));
            break;
        }
    }
    QTextStream err(stderr);
    for (const QString& problem : problems)
        err << problem << "\n";
    // Prints a count that ends the report, such as "1 problem" or "3 problems".
    err << path << ": " << problems.size() << (problems.size() == 1 ? " problem" : " problems") << "\n";
    return 1;
}

// The position `Active = True` takes among a dataset block's saved assignments: after what the
// classes above the dataset store, before the rest (the writer follows the property order).
std::size_t ActivePosition(const Object& o)
{
    // If the class is unknown, `meta` is null and both indexes are -1, so the answer is position
    // 0.
    const QMetaObject* meta = vp::design::Registry::Global().FindClass(o.className);
    const int active = meta ? meta->indexOfProperty("Active") : -1;
    for (std::size_t i = 0; i < o.properties.size(); ++i) {
        // For a nested assignment such as "Font.Size", only "Font" is looked up. Its index among
        // the class's properties decides where `Active` goes.
        const QString first = o.properties[i].name.section(QLatin1Char('.'), 0, 0);
        const int index = meta ? meta->indexOfProperty(first.toLatin1().constData()) : -1;
        // Returns the first assignment that is unknown to the class or comes after `Active` in
        // property order. For example, if `Active` has index 7 and the indexes seen are 3, 5, then
        // 9, the result is 2.
        if (index < 0 || index > active)
            return i;
    }
    return o.properties.size();
}

// The saved design holds the datasets closed, as they were loaded; those the file stores as
// open are marked so again.
void MarkOpen(Object& o, const QStringList& open, int depth = 0)
{
    if (!o.name.isEmpty() && Contains(open, o.name)) {
        Assignment active{QStringLiteral("Active"), vp::design::Value::Ident(QStringLiteral("True")), 0};
        o.properties.insert(o.properties.begin() + std::ptrdiff_t(ActivePosition(o)), active);
    }
    if (depth < vp::design::Limits().maxDepth)
        for (Object& child : o.children)
            MarkOpen(child, open, depth + 1);
}

// Returns 0 after writing the file, or 1 after printing the error of any step.
int Save(const QString& path, const QString& out)
{
    try {
        Object tree = ReadDesignTree(path);
        // TakeOpenDataSets strips `Active` from the tree it is given, so it runs on a copy only to
        // learn the names. LoadDesignClosed does the stripping again on its own tree.
        Object probe = tree;
        const QStringList open = TakeOpenDataSets(probe);
        const LoadedDesign design = LoadDesignClosed(std::move(tree), path);
        // The components were never opened, so the tree written from them has every dataset
        // closed. MarkOpen restores the datasets the file stored as open.
        Object saved = vp::design::Save(design.root.get());
        MarkOpen(saved, open);
        const QByteArray text = vp::design::Print(saved);
        // QSaveFile replaces `out` only when commit succeeds, so a failed write leaves any
        // existing file as it was.
        QSaveFile file(out);
        // A short write counts as a failure, just like a failed open or commit.
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
            throw DesignError(out, 0, QStringLiteral("cannot write the design: %1").arg(file.errorString()));
        QTextStream(stdout) << path << ": written to " << out << "\n";
        return 0;
    } catch (const std::exception& e) {
        QTextStream(stderr) << "vellum design: " << e.what() << "\n";
        return 1;
    }
}

// The same text is used for the png usage error and the usage of the whole command.
constexpr const char* kPngUsage = "design png DESIGN OUT.png [--report NAME] [--zoom N] [--units mm|in|chars|px]";

struct PngOptions {
    QString design;
    QString out;
    QString report;
    // Carries the zoom and units from the options, and the dpi that Png sets.
    TVmDesignSurfaceOptions surface;
};

// Matches without regard to case, so "MM" gives millimetres. An unknown name gives nullopt.
std::optional<TVmUnit> UnitsNamed(const QString& name)
{
    const struct {
        const char* name;
        TVmUnit units;
    } names[] = {{"mm", TVmUnit::MM}, {"in", TVmUnit::Inches}, {"chars", TVmUnit::Characters}, {"px", TVmUnit::Pixels}};
    for (const auto& n : names)
        if (name.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0)
            return n.units;
    return std::nullopt;
}

// The options, or the message of a usage error.
std::variant<PngOptions, QString> ParsePng(const QStringList& args)
{
    PngOptions o;
    QStringList positional;
    for (qsizetype i = 0; i < args.size(); ++i) {
        QString arg = args[i];
        std::optional<QString> value;
        // An option written as "--zoom=150" is split into "--zoom" and "150". "--report=" gives an
        // empty value, which counts as a value that was given.
        if (arg.startsWith(QLatin1String("--")) && arg.contains(QLatin1Char('='))) {
            value = arg.mid(arg.indexOf(QLatin1Char('=')) + 1);
            arg = arg.left(arg.indexOf(QLatin1Char('=')));
        }
        // A single "-" and every argument without a leading dash are positional.
        if (!arg.startsWith(QLatin1Char('-')) || arg.size() == 1) {
            positional << arg;
            continue;
        }
        // Only these three options exist. Any other argument that starts with a dash, single
        // dashes included, is a usage error.
        if (arg != QLatin1String("--report") && arg != QLatin1String("--zoom") && arg != QLatin1String("--units"))
            return QStringLiteral("unknown option %1").arg(arg);
        // With no "=", the next argument is taken as the value, even if it starts with a dash.
        if (!value && i + 1 < args.size())
            value = args[++i];
        if (!value)
            return QStringLiteral("%1 needs a value").arg(arg);
        if (arg == QLatin1String("--report")) {
            o.report = *value;
        } else if (arg == QLatin1String("--zoom")) {
            bool ok = false;
            const int zoom = value->toInt(&ok);
            if (!ok || zoom < 1 || zoom > 300)
                return QStringLiteral("--zoom takes a whole percentage from 1 to 300, not '%1'").arg(*value);
            o.surface.zoom = zoom;
        } else {
            o.surface.units = UnitsNamed(*value);
            if (!o.surface.units)
                return QStringLiteral("--units takes mm, in, chars or px, not '%1'").arg(*value);
        }
    }
    // The design and the output file are required, in that order, and nothing else positional is
    // allowed.
    if (positional.size() != 2)
        return QStringLiteral("usage: vellum %1").arg(QLatin1String(kPngUsage));
    o.design = positional[0];
    o.out = positional[1];
    return o;
}

int Png(const QStringList& args)
{
    const std::variant<PngOptions, QString> parsed = ParsePng(args);
    if (const QString* message = std::get_if<QString>(&parsed))
        return UsageError(*message);
    PngOptions o = std::get<PngOptions>(parsed);
    // A picture for documents and reviews: the same pixels on every machine, whatever the screen.
    o.surface.dpi = vp::units::StandardDpi;
    try {
        // The datasets stay closed: the picture shows the design, not its data.
        const LoadedDesign design = LoadDesignClosed(ReadDesignTree(o.design), o.design);
        // The error message below shows that an empty `report` is expected to find the report only
        // when the design holds exactly one.
        const TCustomVellum* report = VmFindDesignReport(design.root.get(), o.report);
        if (!report) {
            QTextStream err(stderr);
            err << "vellum design: " << o.design;
            if (o.report.isEmpty())
                err << " does not hold exactly one report: choose one with --report NAME";
            else
                err << " has no report " << o.report;
            err << "; its reports: " << ReportNames(design.root.get()) << "\n";
            return 1;
        }
        // A page without width or length gives an empty size, and nothing is drawn for it.
        const QSize size = VmDesignSurfaceSize(*report, o.surface);
        if (size.isEmpty())
            throw DesignError(o.design, 0, QStringLiteral("the page of %1 has no width or no length: nothing to draw")
                                               .arg(report->Name()));
        QImage image(size, QImage::Format_RGB32);
        // QImage is null when its pixels cannot be allocated.
        if (image.isNull())
            throw DesignError(o.out, 0, QStringLiteral("no memory for a picture of %1 by %2 pixels")
                                            .arg(size.width())
                                            .arg(size.height()));
        image.fill(Qt::white);
        // Converts dots per inch into dots per metre and rounds. For example, 96 dpi divided by
        // 0.0254 metres per inch gives 3779.5, which rounds to 3780.
        const int dotsPerMetre = int(std::lround(o.surface.dpi / vp::units::MetresPerInch<double>));
        image.setDotsPerMeterX(dotsPerMetre);
        image.setDotsPerMeterY(dotsPerMetre);
        {
            vp::DeviceInfo info;
            info.dpiX = info.dpiY = o.surface.dpi;
            vp::PainterCanvas canvas(image, info);
            VmPaintDesignSurface(*report, canvas, o.surface);
        }
        QSaveFile file(o.out);
        if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit())
            throw DesignError(o.out, 0, QStringLiteral("cannot write the picture: %1").arg(file.errorString()));
        QTextStream(stdout) << o.design << ": " << report->Name() << " drawn to " << o.out << " (" << size.width()
                            << " x " << size.height() << ")\n";
        return 0;
    } catch (const EVmError& e) {
        QTextStream(stderr) << "vellum design: " << e.Message() << "\n";
        return 1;
    } catch (const std::exception& e) {
        QTextStream(stderr) << "vellum design: " << e.what() << "\n";
        return 1;
    }
}

// "check" and "save" need exactly one and two more arguments. "png" hands all remaining arguments
// to ParsePng, which checks them itself.
int RunDesign(const QStringList& args)
{
    if (args.size() == 2 && args[0] == QLatin1String("check"))
        return Check(args[1]);
    if (args.size() == 3 && args[0] == QLatin1String("save"))
        return Save(args[1], args[2]);
    if (!args.isEmpty() && args[0] == QLatin1String("png"))
        return Png(args.mid(1));
    return UsageError(QStringLiteral("usage: vellum design check DESIGN | vellum design save DESIGN OUT | vellum %1")
                          .arg(QLatin1String(kPngUsage)));
}

// The command is registered when this object is constructed, with the name, the help text and
// RunDesign as its handler.
VellumCommand design("design",
                     "design check DESIGN | save DESIGN OUT | png DESIGN OUT.png [--report NAME] [--zoom N] "
                     "[--units mm|in|chars|px]   report every problem of a design file with its line, write it "
                     "back in canonical form, or draw its design surface",
                     RunDesign);

}  // namespace
