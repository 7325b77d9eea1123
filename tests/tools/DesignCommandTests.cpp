// `vellum design check` and `vellum design save`: the real program on design files.
#include "tests/tools/TestDesigns.h"
#include "tests/tools/ToolProcess.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vmtest;

namespace {

// Six faults, and two references that fail only because of the first (they are not reported).
constexpr char kFaultyDesign[] = R"(object frmFaulty: TfrmFaulty
  object qryA: TQueryX
    SQL = ('select 1 as N')
  end
  object Vellum1: TVellum
    DataSet = qryA
    Colour = 5
    object DetailBand1: TVmBand
      BandType = rbNoSuchBand
      BeforePrint = NoHandler
      object VmDBText1: TVmDBText
        DataSet = qryA
        DataField = 'N'
        Width = 'wide'
      end
    end
    object Band2: TVmBand
      Master = Nobody
    end
  end
end
)";

class DesignCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        WriteFile(Path("people.vmd"), kPeopleDesign);
        WriteFile(Path("broken.vmd"), kBrokenDesign);
        WriteFile(Path("faulty.vmd"), kFaultyDesign);
    }
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    QString Path(const char* name) const { return Path(QString::fromUtf8(name)); }

    ToolRun Design(const QStringList& args) const
    {
        QProcess process;
        process.setWorkingDirectory(m_dir.path());
        StartTool(process, QStringList{QStringLiteral("design")} + args);
        return Finish(process);
    }

    QTemporaryDir m_dir;
};

TEST_F(DesignCommand, CheckSaysOkWithWhatTheDesignHolds)
{
    // The check reads no database: the design's alias points nowhere here.
    const ToolRun r = Design({QStringLiteral("check"), QStringLiteral("people.vmd")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("people.vmd: ok, 7 components, reports: Vellum1\n"));
    EXPECT_EQ(r.err, QString());
}

TEST_F(DesignCommand, CheckReportsEveryProblemWithItsLine)
{
    struct Case {
        const char* file;
        QStringList lines;
    };
    const Case cases[] = {
        {"faulty.vmd",
         {QStringLiteral("faulty.vmd:2: unknown class TQueryX"), QStringLiteral("faulty.vmd:7: TVellum has no property Colour"),
          QStringLiteral("faulty.vmd:9: BandType: 'rbNoSuchBand' is not one of TVmBandType"),
          QStringLiteral("faulty.vmd:10: unknown event handler NoHandler for DetailBand1.BeforePrint"),
          QStringLiteral("faulty.vmd:14: Width: expected an integer, found a string"),
          QStringLiteral("faulty.vmd:18: TVmBand has no property Master"), QStringLiteral("faulty.vmd: 6 problems")}},
        // Nothing can be read past a syntax error.
        {"broken.vmd", {}},
        {"missing.vmd", {QStringLiteral("missing.vmd: cannot open the file: No such file or directory"),
                         QStringLiteral("missing.vmd: 1 problem")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const ToolRun r = Design({QStringLiteral("check"), QString::fromUtf8(c.file)});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, QString());
        if (c.lines.isEmpty()) {
            const QStringList lines = r.ErrLines();
            ASSERT_EQ(lines.size(), 2) << r.err.toStdString();
            EXPECT_TRUE(lines[0].startsWith(QStringLiteral("broken.vmd:3: "))) << r.err.toStdString();
            EXPECT_EQ(lines[1], QStringLiteral("broken.vmd: 1 problem"));
        } else {
            EXPECT_EQ(r.ErrLines(), c.lines);
        }
    }
}

// The example designs are stored in the canonical form: loading and saving gives the same bytes,
// the datasets stored open included (they are written back open though the save opens none).
TEST_F(DesignCommand, SaveKeepsACanonicalDesignByteForByte)
{
    const QString source = qEnvironmentVariable("VELLUM_SOURCE_DIR") + QStringLiteral("/demo/designs/");
    for (const QString& name : QDir(source).entryList({QStringLiteral("*.vmd")}, QDir::Files)) {
        SCOPED_TRACE(name.toStdString());
        const ToolRun r = Design({QStringLiteral("save"), source + name, Path(name)});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(ReadFile(Path(name)), ReadFile(source + name));
    }
}

// A hand-written design comes out in the canonical form, which saves to itself.
TEST_F(DesignCommand, SaveNormalisesAHandWrittenDesign)
{
    ASSERT_EQ(Design({QStringLiteral("save"), QStringLiteral("people.vmd"), QStringLiteral("once.vmd")}).exitCode, 0);
    ASSERT_EQ(Design({QStringLiteral("save"), QStringLiteral("once.vmd"), QStringLiteral("twice.vmd")}).exitCode, 0);
    const QByteArray once = ReadFile(Path("once.vmd"));
    EXPECT_NE(once, ReadFile(Path("people.vmd")));
    EXPECT_EQ(ReadFile(Path("twice.vmd")), once);
    EXPECT_TRUE(once.contains("  object qryWho: TQuery\n    Active = True\n")) << once.toStdString();
}

TEST_F(DesignCommand, SaveOfABrokenDesignWritesNothing)
{
    const ToolRun r = Design({QStringLiteral("save"), QStringLiteral("faulty.vmd"), QStringLiteral("out.vmd")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.ErrLines(), QStringList{QStringLiteral("vellum design: faulty.vmd:2: unknown class TQueryX")});
    EXPECT_FALSE(QFileInfo::exists(Path("out.vmd")));
}

}  // namespace
