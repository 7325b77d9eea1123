// Named expressions: report environments, the shared environment and their persistence.

#include "tests/VmExpr/ExprTestSupport.h"

#include "platform/data/MemoryDataSet.h"

#include <QCoreApplication>
#include <QDate>

#include <atomic>
#include <thread>

namespace {

// A new report's environment.
void DefineReportNames(TVmEvEnvironment& env)
{
    // Each definition is expression text that is compiled on Open: "0" is the integer zero and
    // "''" the empty string.
    env.Define(QStringLiteral("PageNumber"), QStringLiteral("0"));
    env.Define(QStringLiteral("ColumnNumber"), QStringLiteral("0"));
    env.Define(QStringLiteral("ReportTitle"), QStringLiteral("''"));
}

class EnvironmentTest : public ExprTest {};

TEST_F(EnvironmentTest, NamedExpressionsResolveAndFollowStoredConstants)
{
    TVmEvEnvironment env;
    DefineReportNames(env);
    // Names match regardless of case, so this second definition hits PageNumber and is ignored,
    // and PageNumber stays 0.
    env.Define(QStringLiteral("pagenumber"), QStringLiteral("99"));  // exists already: no change
    env.Define(QStringLiteral("Doubled"), QStringLiteral("PageNumber * 2"));
    // Open compiles every definition; before it ConstantOf returns null, as
    // OpeningIsCountedAndCompilesOnce shows.
    env.Open();

    TVmEvaluator page;
    page.LocalEnvironment = &env;
    page.Compile(QStringLiteral("'Page ' + [PageNumber] + ' of ' + ReportTitle"));
    TVmEvaluator twice;
    twice.LocalEnvironment = &env;
    twice.Compile(QStringLiteral("DOUBLED + 1"));
    EXPECT_EQ(Shown(page.Compute()), "S:Page 0 of ");
    // Doubled is 0 * 2, plus 1.
    EXPECT_EQ(Shown(twice.Compute()), "I:1");

    // The engine stores page numbers and the title without recompiling anything.
    TVmEvEnvironment::StoreInteger(env.ConstantOf(QStringLiteral("PAGENUMBER")), 7);
    TVmEvEnvironment::StoreString(env.ConstantOf(QStringLiteral("reporttitle")), QStringLiteral("Sales"));
    EXPECT_EQ(Shown(page.Compute()), "S:Page 7 of Sales");
    EXPECT_EQ(Shown(twice.Compute()), "I:15");
    // Storing a float changes the kind, so 1.5 * 2 + 1 gives 4 as a float.
    TVmEvEnvironment::StoreConstant(env.ConstantOf(QStringLiteral("PageNumber")), TVmEvResult::Float(1.5));
    EXPECT_EQ(Shown(twice.Compute()), "F:4");
    // Store operations leave elements of other kinds alone.
    TVmEvEnvironment::StoreInteger(env.ConstantOf(QStringLiteral("ReportTitle")), 3);
    // PageNumber now holds a float, so this string store is ignored, and Missing has no entry at
    // all.
    TVmEvEnvironment::StoreString(env.ConstantOf(QStringLiteral("PageNumber")), QStringLiteral("x"));
    TVmEvEnvironment::StoreInteger(env.ConstantOf(QStringLiteral("Missing")), 3);
    EXPECT_EQ(Shown(page.Compute()), "S:Page 1.5 of Sales");

    TVmEvResult value;
    // ValueOf computes a named expression on its own, here 1.5 * 2 = 3.
    env.ValueOf(QStringLiteral("doubled"), value);
    EXPECT_EQ(Shown(value), "F:3");
    env.ValueOf(QStringLiteral("nothing"), value);
    // An unknown name on an open environment yields an error value rather than throwing.
    EXPECT_EQ(value.ValueKind, evkError);
    // Both evaluators are discarded before the environment they point at is closed.
    page.Discard();
    twice.Discard();
    env.Close();
}

TEST_F(EnvironmentTest, RecursionIsAnErrorValue)
{
    TVmEvEnvironment env;
    // X calls itself, and A reaches itself through B inside IF; evaluating either gives the error
    // as a value, not a throw.
    env.Define(QStringLiteral("X"), QStringLiteral("X + 1"));
    env.Define(QStringLiteral("A"), QStringLiteral("B * 2"));
    env.Define(QStringLiteral("B"), QStringLiteral("IF(TRUE, A, 0)"));
    env.Define(QStringLiteral("C"), QStringLiteral("D + D"));
    env.Define(QStringLiteral("D"), QStringLiteral("5"));
    env.Open();
    EXPECT_EQ(Shown(Evaluate(QStringLiteral("X"), nullptr, &env)), "E:Recursive calls not allowed");
    EXPECT_EQ(Shown(Evaluate(QStringLiteral("A"), nullptr, &env)), "E:Recursive calls not allowed");
    // Using one name twice in a row is no recursion.
    EXPECT_EQ(Shown(Evaluate(QStringLiteral("C + D"), nullptr, &env)), "I:15");
    env.Close();
}

TEST_F(EnvironmentTest, PrecedenceOfFieldsLocalAndSharedNames)
{
    vp::MemoryDataSet set;
    set.AddColumn(QStringLiteral("Shadow"), vp::FieldKind::String);
    set.AppendRow({QStringLiteral("from the field")});
    set.Open();
    TVmDataSetList datasets{&set};

    TVmEvEnvironment env;
    env.Define(QStringLiteral("Shadow"), QStringLiteral("'from the report'"));
    env.Define(QStringLiteral("AppName"), QStringLiteral("'report app'"));
    env.Open();
    SharedEnvironment().Define(QStringLiteral("SharedOnly"), QStringLiteral("'shared'"));

    // A dataset field wins over a report name with the same spelling. Without datasets the
    // report's name applies, and names missing from the report fall through to the shared
    // environment, also regardless of case.
    EXPECT_EQ(Shown(Evaluate(QStringLiteral("Shadow"), &datasets, &env)), "S:from the field");
    EXPECT_EQ(Shown(Evaluate(QStringLiteral("Shadow"), nullptr, &env)), "S:from the report");
    EXPECT_EQ(Shown(Evaluate(QStringLiteral("AppName"), nullptr, &env)), "S:report app");
    EXPECT_EQ(Shown(Evaluate(QStringLiteral("[sharedonly]"), nullptr, &env)), "S:shared");
    EXPECT_EQ(Shown(Evaluate(QStringLiteral("[Unknown]"), nullptr, &env)), "E:Unknown function : Unknown");
    // The shared environment is global to all tests, so the name is removed before the test ends.
    SharedEnvironment().Remove(QStringLiteral("SharedOnly"));
    env.Close();
}

TEST_F(EnvironmentTest, SharedEnvironmentHoldsStartTimeDateAndName)
{
    // The shared environment starts with AppName, AppStartDate and AppStartTime, all strings, with
    // AppStartTime first.
    EXPECT_EQ(Shown(Evaluate(QStringLiteral("AppName"))), "S:" + QCoreApplication::applicationName().toStdString());
    TVmEvResult date = Evaluate(QStringLiteral("AppStartDate"));
    EXPECT_EQ(date.ValueKind, evkString);
    EXPECT_EQ(Shown(Evaluate(QStringLiteral("APPSTARTDATE = AppStartDate"))), "B:True");
    EXPECT_EQ(Shown(Evaluate(QStringLiteral("TYPEOF(AppStartTime)"))), "S:STRING");
    EXPECT_EQ(SharedEnvironment().NameAt(0), QStringLiteral("APPSTARTTIME"));
    EXPECT_TRUE(SharedEnvironment().IsOpen());
}

TEST_F(EnvironmentTest, AggregatesInNamedExpressionsNeverAccumulate)
{
    TVmEvEnvironment env;
    env.Define(QStringLiteral("Total"), QStringLiteral("SUM(1)"));
    env.Open();
    TVmEvaluator e;
    e.LocalEnvironment = &env;
    // Total is the named SUM(1), which never accumulates and stays 0, so after two records only
    // COUNT counts: 0 + 2 = 2.
    e.Compile(QStringLiteral("Total + COUNT"));
    EXPECT_TRUE(e.HasTotals());
    e.AccumulateRecord();
    e.AccumulateRecord();
    EXPECT_EQ(Shown(e.Compute()), "I:2");
    e.Discard();
    env.Close();
}

TEST_F(EnvironmentTest, OpeningIsCountedAndCompilesOnce)
{
    TVmEvEnvironment env;
    env.Define(QStringLiteral("One"), QStringLiteral("1"));
    EXPECT_FALSE(env.IsOpen());
    EXPECT_EQ(env.ConstantOf(QStringLiteral("One")), nullptr);  // not compiled yet
    // Opening is counted: two Opens need two Closes, and a Close at zero keeps the count at 0
    // rather than going negative.
    env.Open();
    TVmEvElement* constant = env.ConstantOf(QStringLiteral("One"));
    ASSERT_NE(constant, nullptr);
    env.Open();
    EXPECT_EQ(env.ConstantOf(QStringLiteral("One")), constant);  // not compiled again
    // Because it is defined while the environment is open, Two compiles at once and can use One: 1
    // + 1 = 2.
    env.Define(QStringLiteral("Two"), QStringLiteral("One + 1"));  // compiled at once when open
    EXPECT_EQ(Shown(Evaluate(QStringLiteral("Two"), nullptr, &env)), "I:2");
    env.Close();
    EXPECT_TRUE(env.IsOpen());
    env.Close();
    EXPECT_FALSE(env.IsOpen());
    env.Close();
    EXPECT_EQ(env.OpenCount(), 0);
    // An entry of a closed environment is not prepared.
    TVmEvResult value;
    EXPECT_THROW(env.ValueOf(QStringLiteral("Two"), value), EVmError);
    // Remove ignores case, so "two" drops Two and leaves One.
    env.Remove(QStringLiteral("two"));
    EXPECT_EQ(env.Count(), 1);
}

TEST_F(EnvironmentTest, StoredAsStringsAndData)
{
    TVmEvEnvironment env;
    DefineReportNames(env);
    // Strings holds the names in upper case and DATA holds their expression texts, both in
    // definition order.
    EXPECT_EQ(env.property("Strings").toStringList(),
              (QStringList{QStringLiteral("PAGENUMBER"), QStringLiteral("COLUMNNUMBER"), QStringLiteral("REPORTTITLE")}));
    EXPECT_EQ(env.property("DATA").toStringList(),
              (QStringList{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("''")}));

    TVmEvEnvironment copy;
    copy.Define(QStringLiteral("Old"), QStringLiteral("1"));
    // Assign replaces the list, so Old is gone and the copy holds the same names and texts; the
    // copy is then opened and closed apart from env.
    copy.Assign(env);
    EXPECT_EQ(copy.Strings(), env.Strings());
    EXPECT_EQ(copy.Data(), env.Data());
    copy.Open();
    TVmEvEnvironment::StoreInteger(copy.ConstantOf(QStringLiteral("ColumnNumber")), 4);
    EXPECT_EQ(Shown(Evaluate(QStringLiteral("COLUMNNUMBER"), nullptr, &copy)), "I:4");
    copy.Close();

    // More expressions than names: the extra ones have no line to go to.
    TVmEvEnvironment odd;
    odd.SetStrings({QStringLiteral("A")});
    odd.SetData({QStringLiteral("1"), QStringLiteral("2")});
    EXPECT_EQ(odd.Data(), QStringList{QStringLiteral("1")});
    // Names without expressions are not found.
    odd.SetStrings({QStringLiteral("A"), QStringLiteral("B")});
    odd.Open();
    EXPECT_EQ(Shown(Evaluate(QStringLiteral("B"), nullptr, &odd)), "E:Unknown function : B");
    odd.Close();
}

// Reports on two threads read the shared environment at once: neither ever sees the other's
// evaluation as a recursion.
TEST_F(EnvironmentTest, SharedEnvironmentFromTwoThreads)
{
    // Banner is left in the shared environment. Its value is the upper-cased application name
    // followed by STR(1 + 2), so the expected text ends in "3!".
    SharedEnvironment().Define(QStringLiteral("Banner"), QStringLiteral("UPPER(AppName) + STR(1 + 2)"));
    const std::string expected = "S:" + QCoreApplication::applicationName().toUpper().toStdString() + "3!";
    std::atomic<int> wrong{0};
    // Each thread compiles 200 evaluators and computes each one 20 times, giving 4000 results per
    // thread; any result that differs, such as a recursion error, is counted in the atomic.
    auto work = [&] {
        for (int i = 0; i < 200; ++i) {
            TVmEvaluator e;
            e.Compile(QStringLiteral("Banner + '!'"));
            for (int j = 0; j < 20; ++j) {
                if (Shown(e.Compute()) != expected)
                    ++wrong;
            }
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_TRUE(SharedEnvironment().IsOpen());
}

}  // namespace
