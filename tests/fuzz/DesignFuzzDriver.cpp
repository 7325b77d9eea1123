// Runs the design fuzz target over a bounded, reproducible set of inputs with any compiler, so
// that every test run reads hostile designs: every file of the seed corpus, generated shapes
// (deep nesting, huge lists and sets, long strings and names, unbalanced quotes and brackets,
// many objects) and deterministic mutations of the demo designs (bytes flipped, lines deleted,
// duplicated or moved, lines spliced in from another design, hostile tokens inserted).
//
//   design_fuzz_driver [COUNT]
//   design_fuzz_driver FILE...
//
// COUNT is the number of mutated designs. Given files, it reads only those: a crash file of the
// real fuzzer (see CMakeLists.txt in this folder) replayed with the normal compiler.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QRegularExpression>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

int g_runs = 0;

void Run(const QByteArray& input)
{
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.constData()), size_t(input.size()));
    ++g_runs;
}

QByteArray Repeat(const char* piece, int count) { return QByteArray(piece).repeated(count); }

std::vector<QByteArray> ReadFiles(const QString& directory)
{
    std::vector<QByteArray> out;
    const QDir dir(directory);
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(file.fileName()));
            std::exit(1);
        }
        out.push_back(file.readAll());
    }
    return out;
}

// A report with `body` inside its block, as the demo designs store one.
QByteArray Report(const QByteArray& body)
{
    return "object Form1: TForm1\n  object Vellum1: TVellum\n" + body + "\n  end\nend\n";
}

// `count` labels of distinct names: every name is checked against those before it.
QByteArray ManyNamed(int count)
{
    QByteArray out = "object F: TForm\n";
    for (int i = 0; i < count; ++i)
        out += "object L" + QByteArray::number(i) + ": TVmLabel\nend\n";
    return out + "end\n";
}

// `count` bands each linked to the one before: every link is checked against the chain.
QByteArray LinkChain(int count)
{
    QByteArray out;
    for (int i = 2; i <= count; ++i)
        out += "object B" + QByteArray::number(i) + ": TVmBand\nLinkBand = B" + QByteArray::number(i - 1) + "\nend\n";
    return out;
}

std::vector<QByteArray> HostileShapes(int n)
{
    const QByteArray number = QByteArray::number(n);
    return {
        // Nesting: blocks, bands inside bands, collections inside collections.
        Repeat("object A: TVmBand\n", n) + Repeat("end\n", n),
        "object F: TForm\n" + Repeat("object B: TVmBand\n", n),
        Repeat("object F: TForm\n", n),
        "object F: TForm\n  object D: TMemoryDataSet\n    Columns = " + Repeat("<item Name = <", n) + "\nend\nend\n",
        "object F: TForm\n  P = " + Repeat("<item P = ", n) + "1" + Repeat(" end>", n) + "\nend\n",
        // Size: many objects, properties, elements, characters.
        "object F: TForm\n" + Repeat("object TVmLabel\nend\n", n) + "end\n",
        ManyNamed(n),
        Report(Repeat("object TVmBand\nend\n", n)),
        Report(Repeat("object TVmGroup\nend\n", n)),
        Report("object B1: TVmBand\nend\n" + LinkChain(n)),
        "object F: TForm\n" + Repeat("  Tag = 1\n", n) + "end\n",
        Report("Description = (" + Repeat("'line' ", n) + ")"),
        Report("Page.Values = (" + Repeat("1.5 ", n) + ")"),
        Report("Options = [" + Repeat("FirstPageHeader, ", n) + "Compression]"),
        Report("ReportTitle = '" + Repeat("x", n) + "'"),
        Report("ReportTitle = " + Repeat("#233", n)),
        Report("ReportTitle = " + Repeat("'ab' + ", n) + "'c'"),
        Report("ReportTitle = '" + Repeat("''", n) + "'"),
        Report(Repeat("Font.", n) + "Size = 8"),
        "object " + Repeat("N", n) + ": TForm\nend\n",
        "object F: TForm\n  object D: TMemoryDataSet\n    Rows = <" + Repeat("item Values = (1 'a' nil) end ", n) +
            ">\n  end\nend\n",
        "object F: TForm\n  object D: TMemoryDataSet\n    Columns = <" +
            Repeat("item Name = 'c' DataType = ftInteger end ", n) + ">\n  end\nend\n",
        // Unbalanced quotes and brackets.
        Report("ReportTitle = " + Repeat("'", n)),
        Report("ReportTitle = '" + Repeat("x", n)),
        Report("Description = " + Repeat("(", n)),
        Report("Description = (" + Repeat("'a'", n)),
        Report("Options = " + Repeat("[", n)),
        Report("Options = [" + Repeat("a ", n)),
        Report("P = " + Repeat("<", n)),
        Report("P = <" + Repeat("item ", n)),
        Report(Repeat(")]>", n)),
        Repeat("end\n", n),
        // Numbers: long, large, malformed.
        Report("Tag = " + Repeat("9", n)),
        Report("Tag = $" + Repeat("F", n)),
        Report("Page.Values = (1e" + Repeat("9", n) + ")"),
        Report("Tag = " + Repeat("-", n) + "1"),
        Report("Tag = " + number + Repeat(".", n)),
        // Odd bytes.
        Repeat("\xff", n),
        "object F: TForm\n" + Repeat("\t\r", n) + "end\n",
        "object F: TForm\n  Tag = 1" + QByteArray(n, '\0') + "\nend\n",
        Repeat("\xef\xbb\xbf", n) + "object F: TForm\nend\n",
    };
}

// The design with its event lines removed: the fuzz target loads without handlers, so a design
// that binds events is refused at the first one and its mutations would test nothing past it.
QByteArray WithoutEvents(const QByteArray& design)
{
    static const QRegularExpression event(QStringLiteral("^\\s*(BeforePrint|AfterPrint|AfterPreview|On[A-Za-z]+) = .*$"));
    QList<QByteArray> lines = design.split('\n');
    lines.removeIf([](const QByteArray& line) { return event.match(QString::fromUtf8(line)).hasMatch(); });
    return lines.join('\n');
}

QByteArray Mutate(const std::vector<QByteArray>& seeds, std::mt19937& random)
{
    static const char* const tokens[] = {
        "'", "''", "#", "#1114112", "#55296", "$", "(", ")", "[", "]", "<", ">", "<item", "end", "end>",
        "object", "object X: TVmBand", "object Y: TQuery", "=", ".", "+", "-", "nil", "True", "9223372036854775808",
        "-9223372036854775808", "1e400", "1e-400", "$FFFFFFFFFFFFFFFF", "\xc3\xa9", "\xff", "\xf0\x9f\x98\x80",
        "Master = DetailBand1", "ParentBand = DetailBand1", "LinkBand = PageHeaderBand1", "DataSet = Vellum1",
        "Size.Values = (1.0)", "Functions.Strings = ('A')", "Tag = 2147483648", "Font.Size = -1.0",
        "Font.Style = [fsBold, x]", "BandType = rbNothing", "Columns = <item Name = 'c' end item Name = 'c' end>",
    };
    const QByteArray& seed = seeds[random() % seeds.size()];
    QList<QByteArray> lines = seed.split('\n');
    const int steps = 1 + int(random() % 4);
    for (int s = 0; s < steps; ++s) {
        const qsizetype at = lines.isEmpty() ? 0 : qsizetype(random() % uint32_t(lines.size()));
        switch (random() % 7) {
        case 0:  // flip bits in a line
            if (!lines.isEmpty() && !lines[at].isEmpty())
                for (int i = 0, count = 1 + int(random() % 3); i < count; ++i)
                    lines[at][qsizetype(random() % uint32_t(lines[at].size()))] ^= char(1 << (random() % 8));
            break;
        case 1:  // delete a run of lines
            if (!lines.isEmpty())
                lines.remove(at, std::min<qsizetype>(1 + random() % 3, lines.size() - at));
            break;
        case 2:  // duplicate a line
            if (!lines.isEmpty())
                lines.insert(at, lines[at]);
            break;
        case 3:  // move a line elsewhere
            if (lines.size() > 1)
                lines.move(at, qsizetype(random() % uint32_t(lines.size())));
            break;
        case 4: {  // splice in lines of another design
            const QList<QByteArray> other = seeds[random() % seeds.size()].split('\n');
            const qsizetype from = qsizetype(random() % uint32_t(other.size()));
            const qsizetype count = std::min<qsizetype>(1 + random() % 8, other.size() - from);
            for (qsizetype i = 0; i < count; ++i)
                lines.insert(std::min(at + i, lines.size()), other[from + i]);
            break;
        }
        case 5: {  // a hostile token into a line
            if (lines.isEmpty())
                break;
            QByteArray& line = lines[at];
            line.insert(qsizetype(random() % uint32_t(line.size() + 1)), tokens[random() % std::size(tokens)]);
            break;
        }
        default:  // replace the value of a property line
            if (!lines.isEmpty() && lines[at].contains(" = "))
                lines[at] = lines[at].left(lines[at].indexOf(" = ") + 3) + tokens[random() % std::size(tokens)];
            break;
        }
    }
    return lines.join('\n');
}

}  // namespace

int main(int argc, char** argv)
{
#ifdef VELLUM_SANITIZED
    int count = 600;  // sanitizers slow each input about tenfold
    const int largest = 20000;
#else
    int count = 4000;
    const int largest = 200000;
#endif
    if (argc > 1 && QByteArray(argv[1]).toInt() > 0) {
        count = QByteArray(argv[1]).toInt();
    } else if (argc > 1) {
        for (int i = 1; i < argc; ++i) {
            QFile file(QString::fromLocal8Bit(argv[i]));
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", argv[i]);
                return 1;
            }
            Run(file.readAll());
        }
        std::printf("design_fuzz_driver: %d designs read\n", g_runs);
        return 0;
    }

    const QString source = QStringLiteral(VELLUM_TEST_SOURCE_DIR);
    const std::vector<QByteArray> corpus = ReadFiles(source + QStringLiteral("/tests/fuzz/corpus/design"));
    const std::vector<QByteArray> demos = ReadFiles(source + QStringLiteral("/demo/designs"));
    if (corpus.empty() || demos.empty()) {
        std::fprintf(stderr, "the seed corpus or the demo designs are missing\n");
        return 1;
    }
    for (const QByteArray& input : corpus)
        Run(input);

    for (int n : {1, 33, 1000, largest})
        for (const QByteArray& shape : HostileShapes(n))
            Run(shape);

    std::vector<QByteArray> seeds = demos;
    for (const QByteArray& demo : demos)
        seeds.push_back(WithoutEvents(demo));
    for (const QByteArray& seed : seeds)
        Run(seed);
    std::mt19937 random(0x766d64);
    for (int i = 0; i < count; ++i)
        Run(Mutate(seeds, random));

    std::printf("design_fuzz_driver: %d designs read\n", g_runs);
    return 0;
}
