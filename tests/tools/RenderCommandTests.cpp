// `vellum render`: the real program on small designs, each output format, the errors it must
// name in one line, and that a run which fails or is stopped leaves no output behind.
#include "tests/tools/TestDesigns.h"
#include "tests/tools/ToolProcess.h"

#include "library/VmStore/VmPageList.h"

#include <QDeadlineTimer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vmtest;

namespace {

class RenderCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("out")));
        // SQLite reads an empty file as an empty database; the test queries need no table.
        WriteFile(Path("empty.sqlite"), {});
        WriteFile(Path("people.vmd"), kPeopleDesign);
        WriteFile(Path("two.vmd"), kTwoReportsDesign);
        WriteFile(Path("broken.vmd"), kBrokenDesign);
        WriteFile(Path("notes.vmd"), kMidwayFailureDesign);
        WriteFile(Path("endless.vmd"), kEndlessDesign);
        WriteFile(Path("counting.vmd"), kCountingDesign);
    }

    QString Path(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)); }
    QString Out() const { return m_dir.filePath(QStringLiteral("out")); }

    // `vellum render` in the test folder, with TESTDB on the empty database; later arguments
    // may set it again.
    QStringList RenderArgs(const QStringList& args) const
    {
        return QStringList{QStringLiteral("render"), QStringLiteral("--db"), QStringLiteral("TESTDB=sqlite:empty.sqlite")} +
               args;
    }
    ToolRun Render(const QStringList& args) const
    {
        QProcess process;
        process.setWorkingDirectory(m_dir.path());
        StartTool(process, RenderArgs(args));
        return Finish(process);
    }

    QTemporaryDir m_dir;
};

QStringList Args(std::initializer_list<const char*> args)
{
    QStringList list;
    for (const char* a : args)
        list << QString::fromUtf8(a);
    return list;
}

// ---------------------------------------------------------------------------------------------

struct FormatCase {
    const char* name;
    QStringList args;
    QStringList files;  // what the folder holds afterwards
    std::function<void(const QString& first)> check;
};

void HoldsThePeople(const QString& file)
{
    const QByteArray text = ReadFile(file);
    for (const char* name : {"Ada", "Brendan", "Cleo", "hello"})
        EXPECT_TRUE(text.contains(name)) << name << " missing from " << file.toStdString();
}

TEST_F(RenderCommand, WritesEveryFormat)
{
    const FormatCase cases[] = {
        {"prepared", Args({"--out", "out/people.vmp"}), Args({"people.vmp"}),
         [](const QString& f) {
             TVmPageList pages;
             pages.OpenFile(f);
             EXPECT_EQ(pages.StoredCount(), 1);
         }},
        {"pdf", Args({"--out", "out/people.pdf"}), Args({"people.pdf"}),
         [](const QString& f) { EXPECT_TRUE(ReadFile(f).startsWith("%PDF-")); }},
        {"png", Args({"--out", "out/people-%d.png"}), Args({"people-1.png"}),
         [](const QString& f) { EXPECT_FALSE(QImage(f).isNull()); }},
        {"text", Args({"--out", "out/people.txt"}), Args({"people.txt"}), HoldsThePeople},
        {"csv", Args({"--out", "out/people.csv"}), Args({"people.csv"}), HoldsThePeople},
        {"html", Args({"--out", "out/people.html"}), Args({"people.html"}), HoldsThePeople},
        {"xlsx", Args({"--out", "out/people.xlsx"}), Args({"people.xlsx"}),
         [](const QString& f) {
             QProcess unzip;
             unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), f, QStringLiteral("xl/worksheets/sheet1.xml")});
             ASSERT_TRUE(unzip.waitForFinished(60000));
             EXPECT_TRUE(unzip.readAllStandardOutput().contains("Brendan"));
         }},
        {"format-over-name", Args({"--format", "csv", "--out", "out/people.data"}), Args({"people.data"}),
         [](const QString& f) { EXPECT_TRUE(ReadFile(f).contains("\"Brendan\"")); }},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(Out()).removeRecursively();
        QDir().mkpath(Out());
        const ToolRun r = Render(QStringList{QStringLiteral("people.vmd")} + c.args);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        // Standard error is no terminal here: no progress line.
        EXPECT_EQ(r.err, QString());
        EXPECT_EQ(r.out.count(QLatin1Char('\n')), 1) << r.out.toStdString();
        EXPECT_EQ(FilesIn(Out()), c.files);
        c.check(QDir(Out()).filePath(c.files.front()));
    }
}

// Values reach a query parameter (bound, so quotes and SQL pass through as text) and a Functions
// entry (where a quote cannot be written inside a string literal).
TEST_F(RenderCommand, ParametersReachQueriesAndFunctions)
{
    const QString who = QStringLiteral("O'Brien'; drop table x --");
    const QString greeting = QStringLiteral("it's 'quoted' + [bracketed]");
    const ToolRun r = Render({QStringLiteral("people.vmd"), QStringLiteral("--out"), QStringLiteral("out/p.csv"),
                              QStringLiteral("--param"), QStringLiteral("Who=") + who, QStringLiteral("--param"),
                              QStringLiteral("greeting=") + greeting});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString csv = QString::fromUtf8(ReadFile(Path("out/p.csv")));
    const QString row = QStringLiteral("\"Ada\",\"%1\",\"%2\"").arg(who, greeting);
    EXPECT_TRUE(csv.contains(row)) << csv.toStdString();
    EXPECT_EQ(csv.count(who), 3);
}

// ---------------------------------------------------------------------------------------------

struct ErrorCase {
    const char* name;
    QStringList args;
    int exitCode;
    const char* message;  // what the one line on standard error holds
};

TEST_F(RenderCommand, ErrorsAreOneClearLineAndWriteNothing)
{
    const ErrorCase cases[] = {
        {"unknown-file", Args({"missing.vmd", "--out", "out/x.pdf"}), 1, "missing.vmd: cannot open the file"},
        {"syntax-error", Args({"broken.vmd", "--out", "out/x.pdf"}), 1, "broken.vmd:3: "},
        {"unknown-report", Args({"people.vmd", "--report", "Nope", "--out", "out/x.pdf"}), 1,
         "people.vmd has no report Nope; its reports: Vellum1"},
        {"report-not-chosen", Args({"two.vmd", "--out", "out/x.pdf"}), 1,
         "two.vmd holds several reports (ReportA, ReportB): choose one with --report NAME"},
        {"unused-param", Args({"people.vmd", "--param", "Whom=x", "--out", "out/x.pdf"}), 1,
         "--param Whom: no query of the design has a parameter :Whom"},
        {"param-a-master-feeds", Args({"notes.vmd", "--param", "Note=x", "--out", "out/x.pdf"}), 1,
         "--param Note: every query parameter :Note takes its value from a master dataset"},
        {"param-the-run-sets", Args({"people.vmd", "--param", "REPORTTITLE=x", "--out", "out/x.pdf"}), 1,
         "--param REPORTTITLE: the report sets REPORTTITLE itself"},
        {"folder-missing", Args({"people.vmd", "--out", "nowhere/x.pdf"}), 1,
         "cannot write nowhere/x.pdf: the folder"},
        {"output-is-a-folder", Args({"people.vmd", "--format", "pdf", "--out", "out"}), 1,
         "cannot write out: it is a folder"},
        {"database-missing", Args({"people.vmd", "--db", "TESTDB=sqlite:missing.sqlite", "--out", "out/x.pdf"}), 1,
         "database error: "},
        {"not-a-database-target", Args({"people.vmd", "--db", "TESTDB=nonsense", "--out", "out/x.pdf"}), 2,
         "--db TESTDB: 'nonsense' is not a database target"},
        // Found once the pages are made, after page 1's file was staged: that one goes too.
        {"pages-without-number", Args({"counting.vmd", "--out", "out/x.png"}), 1,
         "the report made 11 pages: out/x.png needs %d for the page number; nothing written"},
        {"unknown-format", Args({"people.vmd", "--out", "out/x.doc"}), 2, "cannot tell the format of out/x.doc"},
        {"unknown-option", Args({"people.vmd", "--verbose", "--out", "out/x.pdf"}), 2, "unknown option --verbose"},
        {"no-output", Args({"people.vmd"}), 2, "--out FILE is required"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun r = Render(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        const QStringList lines = r.ErrLines();
        ASSERT_EQ(lines.size(), 1) << r.err.toStdString();
        EXPECT_TRUE(lines.front().startsWith(QStringLiteral("vellum render: "))) << r.err.toStdString();
        EXPECT_TRUE(lines.front().contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        EXPECT_EQ(r.out, QString());
        EXPECT_EQ(FilesIn(Out()), QStringList());
    }
}

// The run breaks off on its third record: no file appears, and one already there stays as it was.
TEST_F(RenderCommand, FailedRunLeavesNoOutput)
{
    struct Case {
        const char* name;
        const char* out;
        bool existing;
    };
    const Case cases[] = {
        {"pages-new", "out/notes.pdf", false},
        {"pages-existing", "out/notes.pdf", true},
        {"export-existing", "out/notes.csv", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(Out()).removeRecursively();
        QDir().mkpath(Out());
        if (c.existing)
            WriteFile(Path(c.out), "earlier output");
        const ToolRun r = Render(Args({"notes.vmd", "--out", c.out}));
        EXPECT_EQ(r.exitCode, 1);
        ASSERT_EQ(r.ErrLines().size(), 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("database error: qryParsed: "))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("malformed JSON"))) << r.err.toStdString();
        if (c.existing) {
            EXPECT_EQ(FilesIn(Out()), QStringList{QFileInfo(QString::fromUtf8(c.out)).fileName()});
            EXPECT_EQ(ReadFile(Path(c.out)), QByteArray("earlier output"));
        } else {
            EXPECT_EQ(FilesIn(Out()), QStringList());
        }
    }
}

// A run that would go on for ever, stopped by a signal: it ends at once, with 128 plus the
// signal's number, removes what it had begun to write and keeps the earlier file.
TEST_F(RenderCommand, SignalCancelsTheRunAndLeavesNothing)
{
    struct Case {
        const char* name;
        int signal;
        int exitCode;
    };
    const Case cases[] = {{"interrupt", SIGINT, 130}, {"terminate", SIGTERM, 143}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(Path("out/endless.pdf"), "earlier output");
        QProcess process;
        process.setWorkingDirectory(m_dir.path());
        StartTool(process, RenderArgs(Args({"endless.vmd", "--out", "out/endless.pdf"})));
        ASSERT_TRUE(process.waitForStarted());
        // The staged file beside the target shows that the signal handling is in place (it is
        // set up first) and the run is about to begin.
        QDeadlineTimer deadline(60000);
        while (FilesIn(Out()).size() < 2 && !deadline.hasExpired() && process.state() == QProcess::Running)
            QThread::msleep(10);
        ASSERT_EQ(FilesIn(Out()).size(), 2) << FilesIn(Out()).join(QLatin1Char(' ')).toStdString();
        ::kill(pid_t(process.processId()), c.signal);
        const ToolRun r = Finish(process);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.ErrLines(), QStringList{QStringLiteral("vellum render: interrupted; nothing written")});
        EXPECT_EQ(FilesIn(Out()), QStringList{QStringLiteral("endless.pdf")});
        EXPECT_EQ(ReadFile(Path("out/endless.pdf")), QByteArray("earlier output"));
    }
}

// ---------------------------------------------------------------------------------------------

// Runs `vellum args` in `dir` with standard output and error on a new terminal; what the
// terminal received.
std::string RunOnTerminal(const QString& dir, const QStringList& args)
{
    // Everything the child needs is made before it is forked: after fork only exec may follow.
    std::vector<std::string> storage{VELLUM_EXE};
    for (const QString& a : args)
        storage.push_back(a.toStdString());
    std::vector<char*> argv;
    for (std::string& s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStorage;
    for (const QString& e : ToolEnvironment().toStringList())
        envStorage.push_back(e.toStdString());
    std::vector<char*> envp;
    for (std::string& s : envStorage)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    const QByteArray cwd = QFile::encodeName(dir);

    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        if (chdir(cwd.constData()) == 0)
            execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    EXPECT_GT(pid, 0);
    if (pid <= 0)
        return {};
    std::string output;
    char buffer[4096];
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 120000) <= 0) {
            ADD_FAILURE() << "vellum did not finish";
            kill(pid, SIGKILL);
            break;
        }
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0)
            break;  // EIO once the program has closed the terminal
        output.append(buffer, size_t(n));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    close(master);
    return output;
}

TEST_F(RenderCommand, ProgressShowsOnATerminalOnly)
{
    const QStringList args = RenderArgs(Args({"counting.vmd", "--out", "out/counting.txt"}));
    const std::string shown = RunOnTerminal(m_dir.path(), args);
    // Redrawn in place: back to the start of the line, the counts, the rest of the line erased;
    // cleared before the closing line.
    EXPECT_NE(shown.find("\rrendering: 1 page, "), std::string::npos) << shown;
    EXPECT_NE(shown.find("\r\033[Kout/counting.txt: "), std::string::npos) << shown;

    const std::string quiet = RunOnTerminal(m_dir.path(), args + QStringList{QStringLiteral("--quiet")});
    EXPECT_EQ(quiet, std::string());
}

// ---------------------------------------------------------------------------------------------

// The example designs on the demo database, through the real program: the same text as the
// library's own run of them (the master/detail one needs its form's event handlers).
TEST_F(RenderCommand, ExampleDesignsMatchTheGoldenText)
{
    const QString source = qEnvironmentVariable("VELLUM_SOURCE_DIR");
    for (const char* name : {"history", "grouping", "basicmd", "masterdetail"}) {
        SCOPED_TRACE(name);
        const QString design = QStringLiteral("%1/demo/designs/%2.vmd").arg(source, QString::fromUtf8(name));
        const QString out = QDir(Out()).filePath(QString::fromUtf8(name) + QStringLiteral(".txt"));
        const ToolRun r = RunTool({QStringLiteral("render"), design, QStringLiteral("--quiet"), QStringLiteral("--out"), out});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QByteArray expected =
            ReadFile(QStringLiteral("%1/tests/data/examples/%2.txt").arg(source, QString::fromUtf8(name)));
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(ReadFile(out), expected);
    }
}

}  // namespace
