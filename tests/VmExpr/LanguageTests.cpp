// The language itself: one table of expression text against what it evaluates to.

#include "tests/VmExpr/ExprTestSupport.h"
#include "library/VmExpr/VmExpr_p.h"

namespace {

// One row of the table: the expression's source as UTF-8 and the exact Shown form of what Evaluate
// returns for it, such as "I:14" or "E:Cannot divide by 0".
struct Case {
    const char* text;
    const char* shown;
};

// Each row is evaluated with no dataset list and no local environment, so any name that is not a
// built-in ends as an unknown-function error. The expected texts rely on the U.S. English locale
// that ExprTest::SetUp installs before the test.
const Case kCases[] = {
    // Empty text, numbers, the decimal point under any locale.
    {"", "S: "},
    {"1.5", "F:1.5"},
    {"1,5", "E:Illegal character in numeric contant \"1,5\""},
    {"1E5", "F:100000"},
    {"1E-5", "F:0.00001"},
    {"1E-6", "F:1E-6"},
    {"2.5e+3", "F:2500"},
    {"1 - 1E-5 + 1", "F:1.99999"},
    {"1E", "E:Illegal character in numeric contant \"1E\""},
    {"1E999", "E:Illegal character in numeric contant \"1E999\""},
    {"99999999999", "F:99999999999"},
    {"007", "I:7"},
    // Arithmetic, precedence and the left-to-right chains.
    {"7 / 2", "F:3.5"},
    {"4 / 2", "F:2"},
    {"7 / 0", "E:Cannot divide by 0"},
    {"7.0 / 0", "E:Cannot divide by 0"},
    {"10 - 4 + 3", "I:9"},
    {"10 - 4 - 3", "I:3"},
    {"1 - 2 - 3 - 4", "I:-8"},
    {"24 / 4 * 2", "F:12"},
    {"24 / 4 / 2", "F:3"},
    {"2 * 3 / 4 * 2", "F:3"},
    {"2 + 3 * 4", "I:14"},
    {"(2 + 3) * 4", "I:20"},
    {"2147483647 + 1", "I:-2147483648"},
    {"-2147483647 - 2", "I:2147483647"},
    {"65536 * 65536", "I:0"},
    {"1E308 * 10", "E:Floating point overflow"},
    {"1E308 + 1E308", "E:Floating point overflow"},
    {"1E300 / 1E-300", "E:Floating point overflow"},
    // Unary signs begin an operand: at the start, after "(", "," or an operator.
    {" -5", "I:-5"},
    {"3 - -2", "I:5"},
    {"3 + -2", "I:1"},
    {"10 - -2 - 3", "I:9"},
    {"1 - 2E-3 - 1", "F:-0.002"},
    {"'a' - -1", "E:Cannot subtract string expressions"},
    {"2 * -1", "I:-2"},
    {"-2 * 3", "I:-6"},
    {"-2 + 3", "I:1"},
    {"-(2 + 3)", "I:-5"},
    {"+4", "I:4"},
    {"10 / -4", "F:-2.5"},
    {"IF(1 = 1, -1, 1)", "I:-1"},
    {"5 = -5", "B:False"},
    // Mixed kinds.
    {"1 + 'a'", "S:1a"},
    {"1 + 2.5", "F:3.5"},
    {"'x' + TRUE", "S:xTrue"},
    {"TRUE = 'True'", "B:True"},
    // Comparisons.
    {"'abc' < 'abd'", "B:True"},
    {"'a' < 'B'", "B:False"},
    {"'ab' = 'AB'", "B:False"},
    {"'ab' < 'abc'", "B:True"},
    {"1 <> 2", "B:True"},
    {"2 >= 2.0", "B:True"},
    {"TRUE < FALSE", "E:Operator < is not compatible with boolean expressions"},
    {"TRUE = TRUE", "B:True"},
    // One comparison per parenthesis level; and/or need blanks.
    {"1=1 and 2=2", "E:Illegal character in numeric contant \"2=2\""},
    {"(1=1) and (2=2)", "B:True"},
    {"(1=1) AND (2=3)", "B:False"},
    {"(1=2) or (2=2)", "B:True"},
    {"(x)or(y)", "E:Unknown function : "},
    {"6 and 3", "I:2"},
    {"6 or 3", "I:7"},
    {"1.5 or 1", "E:Operator OR is not compatible with numeric expressions"},
    {"'a' and 'b'", "E:Operator AND is not compatible with string expressions"},
    {"'a' - 'b'", "E:Cannot subtract string expressions"},
    {"'a' * 'b'", "E:Cannot multiply string expressions"},
    {"TRUE + TRUE", "E:Cannot add boolean expressions"},
    {"TRUE / TRUE", "E:Cannot divide boolean expressions"},
    // not
    {"not (1 = 1)", "B:False"},
    {"NOT FALSE", "B:True"},
    {"not 5", "E:Invalid use of NOT"},
    {"not not TRUE", "B:True"},
    // Errors travel; the left one wins.
    {"(1 / 0) + 'abc", "E:Cannot divide by 0"},
    {"1 + (1 / 0)", "E:Cannot divide by 0"},
    // Faults of the text.
    {"'abc", "E:Missing '"},
    {"'", "E:Missing '"},
    {"(1+2", "E:Missing )"},
    {"[Name", "E:Missing ]"},
    {"#1", "E:Error in expression : #1"},
    {"1 +", "E:Illegal character in numeric contant \"1 +\""},
    {"1 + ", "E:Error in expression :  "},
    {"(1) * ()", "E:Error in expression : "},
    {"   ", "E:Error in expression :  "},
    {"abc", "E:Unknown function : ABC"},
    {"[abc]", "E:Unknown function : abc"},
    {"FOO(1)", "E:Unknown function : FOO"},
    {"FOO()", "E:Unknown function : FOO"},
    {"SUM(1", "E:Unknown function : "},
    {"1 < b < c", "E:Unknown function : B < C"},
    // Strings: no escapes, cut to 255.
    {"'it''s'", "S:it''s"},
    {"'a' + 'b' = 'ab'", "B:True"},
    {"'(' + ')'", "S:()"},
    {"'[' + ','", "S:[,"},
    // Built-in functions.
    {"IF(1 = 1, 'yes', 'no')", "S:yes"},
    {"IF(1, 2, 3)", "E:Wrong arguments for IF"},
    {"IF(TRUE, 1, 1 / 0)", "I:1"},
    {"IF(FALSE, 1, 1 / 0)", "E:Cannot divide by 0"},
    {"IF(TRUE, 1)", "E:Wrong arguments for IF"},
    {"IF(TRUE,,1)", "E:Error in expression : "},
    {"if(true, 'a,b', 'c')", "S:a,b"},
    {"TYPEOF(1)", "S:INTEGER"},
    {"TYPEOF(1.5)", "S:FLOAT"},
    {"TYPEOF('a')", "S:STRING"},
    {"TYPEOF(TRUE)", "S:BOOLEAN"},
    {"TYPEOF(1 / 0)", "S:ERROR"},
    {"TYPEOF(1, 2)", "E:Wrong arguments for TypeOf"},
    {"INT(-2.7)", "I:-2"},
    {"INT(2.7)", "I:2"},
    {"INT(1E10)", "E:Wrong arguments for INT"},
    {"INT('a')", "E:Wrong arguments for INT"},
    {"FRAC(5)", "F:0"},
    {"FRAC(-2.75)", "F:-0.75"},
    {"FRAC('a')", "E:Wrong arguments for FRAC"},
    {"SQRT(-1)", "E:Invalid argument to SQRT function"},
    {"SQRT(9)", "F:3"},
    {"DIV(7, 2)", "I:3"},
    {"DIV(-7, 2)", "I:-3"},
    {"DIV(7.5, 2)", "I:4"},
    {"DIV(6.5, 2)", "I:3"},
    {"DIV(1, 0.4)", "E:Division by Zero"},
    {"DIV(-2147483647 - 1, -1)", "E:Wrong arguments for DIV"},
    {"DIV(1E10, 3)", "E:Wrong arguments for DIV"},
    {"DIV('a', 3)", "E:Wrong arguments for DIV"},
    {"STR(TRUE)", "S:True"},
    {"STR(12)", "S:12"},
    {"STR(1.25)", "S:1.25"},
    {"STR('a')", "E:Conversion error"},
    {"PRETTY('hELLO wORLD')", "S:Hello world"},
    {"PRETTY('')", "S:"},
    {"UPPER('abc')", "S:ABC"},
    {"LOWER('ABC')", "S:abc"},
    {"UPPER(1)", "E:Wrong arguments for UPPER"},
    {"UPPER()", "E:Missing argument for UPPER"},
    {"LOWER(1 / 0)", "E:Cannot divide by 0"},
    {"COPY('abcdef', 0, 2)", "S:ab"},
    {"COPY('abcdef', 5, 10)", "S:ef"},
    {"COPY('abcdef', 9, 2)", "S:"},
    {"COPY('abcdef', 2, -1)", "S:"},
    {"COPY('abcdef', 2.0, 2)", "E:Wrong arguments for COPY"},
    // A character written as a surrogate pair is never cut in two.
    {"COPY('a\xf0\x9f\x98\x80" "b', 2, 2)", "S:\xf0\x9f\x98\x80"},
    {"COPY('a\xf0\x9f\x98\x80" "b', 2, 1)", "S:"},
    {"COPY('a\xf0\x9f\x98\x80" "b', 1, 2)", "S:a"},
    {"COPY('a\xf0\x9f\x98\x80" "b', 3, 2)", "S:b"},
    {"COPY('\xf0\x9f\x98\x80\xf0\x9f\x98\x80', 2, 2)", "S:"},
    {"COPY('\xf0\x9f\x98\x80\xf0\x9f\x98\x80', 1, 3)", "S:\xf0\x9f\x98\x80"},
    {"FORMATNUMERIC('#,##0.00', 1234.5)", "S:1,234.50"},
    {"FORMATNUMERIC('', 2.5)", "S:2.5"},
    {"FORMATNUMERIC(1, 2)", "E:Wrong arguments for FORMATNUMERIC"},
    {"TRUE(1)", "E:Too many arguments"},
    {"TIME(1)", "E:Too many arguments"},
    {"COUNT(1)", "E:COUNT - Too many arguments"},
    {"COUNT", "I:0"},
    {"COUNT()", "I:0"},
    {"SUM(5)", "I:0"},
    {"F(a,)", "E:Unknown function : F"},
};

TEST_F(ExprTest, TableOfExpressions)
{
    // EXPECT_EQ rather than ASSERT_EQ lets the loop go on past a failing row, and SCOPED_TRACE
    // labels each failure with that row's expression text.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Shown(Evaluate(QString::fromUtf8(c.text))), c.shown);
    }
}

TEST_F(ExprTest, TextsAreCutTo255)
{
    // The literal holds 300 characters, so this checks that a quoted constant is cut to 255 UTF-16
    // units rather than refused.
    QString x300(300, QLatin1Char('x'));
    TVmEvResult r = Evaluate(QLatin1Char('\'') + x300 + QLatin1Char('\''));
    EXPECT_EQ(r.TextValue.Size(), 255);
    // Two 200-character literals joined by + make 400, which is also cut to 255, so the limit
    // holds for computed strings as well as for literals.
    r = Evaluate(QStringLiteral("'%1' + '%1'").arg(QString(200, QLatin1Char('y'))));
    EXPECT_EQ(r.TextValue.Size(), 255);
    // Four hundred '#' characters do not parse; the error text carries the bad expression, and
    // that message is also held to 255 units.
    r = Evaluate(QStringLiteral("%1").arg(QString(400, QLatin1Char('#'))));
    EXPECT_EQ(r.ValueKind, evkError);
    EXPECT_EQ(r.TextValue.Size(), 255);
    // A surrogate pair that would straddle the limit is left out whole.
    r = Evaluate(QStringLiteral("'%1' + '\U0001F600'").arg(QString(254, QLatin1Char('x'))));
    // 254 x's plus a character stored as two UTF-16 units would need 256; the whole pair is
    // dropped, leaving 254 rather than 255 with half a pair.
    EXPECT_EQ(r.TextValue.Size(), 254);
}

// Nesting is bounded (evaluation recurses along it); within the bound it just works, and beyond
// it the error says so.
TEST_F(ExprTest, DeepNestingWithinTheBoundEvaluates)
{
    // Builds open repeated n times, then inner, then close repeated n times; for example ("(",
    // "1", ")", 2) gives "((1))".
    auto nested = [](const char* open, const char* inner, const char* close, int n) {
        return QString::fromUtf8(open).repeated(n) + QString::fromUtf8(inner) + QString::fromUtf8(close).repeated(n);
    };
    EXPECT_EQ(Shown(Evaluate(nested("(", "1", ")", 200))), "I:1");
    // SUM outside accumulation yields 0 (the table row "SUM(5)" shows I:0), so 100 nested SUMs
    // give 0 and the trailing " + 1" gives I:1.
    EXPECT_EQ(Shown(Evaluate(nested("SUM(", "1", ")", 100) + QStringLiteral(" + 1"))), "I:1");
    // Two hundred "1+" pieces and a final 1 make 201 terms, so the result is I:201.
    EXPECT_EQ(Shown(Evaluate(QStringLiteral("1+").repeated(200) + QStringLiteral("1"))), "I:201");
    // Two hundred unary minus signs, an even count, cancel out and leave 1.
    EXPECT_EQ(Shown(Evaluate(QStringLiteral("- ").repeated(200) + QStringLiteral("1"))), "I:1");
    // Five thousand nested IF calls exceed the nesting bound, so the result is an error even
    // though every branch would give 1.
    EXPECT_EQ(Evaluate(nested("IF(FALSE, 0, ", "1", ")", 5000)).ValueKind, evkError);
    // Only the first 33 characters, "E:" and the message up to " : ", are compared; whatever
    // follows the colon is not checked.
    for (const QString& deep : {nested("(", "1", ")", 5000), nested("UPPER(", "'a'", ")", 5000)})
        EXPECT_EQ(Shown(Evaluate(deep)).substr(0, 33), "E:Expression nested too deeply : ");
}

// A chain of operators is not nesting: any length compiles and evaluates, left to right, with
// the language's results for mixed kinds.
TEST_F(ExprTest, ChainsOfAnyLengthEvaluate)
{
    // Returns first followed by n copies of link, so n + 1 terms: chain("1", " + 1", 299) is 300
    // ones.
    auto chain = [](const char* first, const char* link, int n) {
        return QString::fromUtf8(first) + QString::fromUtf8(link).repeated(n);
    };
    struct ChainCase {
        const char* name;
        QString text;
        std::string shown;
    };
    // Worked values: each " - 2 + 1" takes 1 away, so 100000 - 10000 = 90000. A "/" in the chain
    // makes the products float, giving F:1. In 'a' + 1 + 2, left to right, 'a' + 1 is "a1" and
    // then "a3". The error in the middle passes unchanged through the 500 additions after it.
    const ChainCase cases[] = {
        {"300 terms", chain("1", " + 1", 299), "I:300"},
        {"20000 terms", chain("1", "+1", 19999), "I:20000"},
        {"minus and plus", chain("100000", " - 2 + 1", 10000), "I:90000"},
        {"products", chain("1", " * 2 / 2", 5000), "F:1"},
        {"and", chain("TRUE", " and TRUE", 5000), "B:True"},
        {"or", chain("FALSE", " or FALSE", 5000) + QStringLiteral(" or TRUE"), "B:True"},
        {"inside a comparison", chain("(1", " + 1", 999) + QStringLiteral(") = 1000"), "B:True"},
        {"mixed kinds", QStringLiteral("'a' + 1 + 2"), "S:a3"},
        {"error inside", chain("1", " + 1", 500) + QStringLiteral(" + 1 / 0") + chain("", " + 1", 500),
         "E:Cannot divide by 0"},
    };
    for (const ChainCase& c : cases) {
        // Labels a failure with the case's short name, because the chain texts themselves run to
        // thousands of characters.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Shown(Evaluate(c.text)), c.shown);
    }
}

TEST_F(ExprTest, DateAndTimeUseTheLocaleFormats)
{
    // DATE is compared with the current date formatted by vp::DateToStr, so its text follows the
    // locale's date format.
    EXPECT_EQ(Evaluate(QStringLiteral("DATE")).Text(), vp::DateToStr(QDate::currentDate()));
    TVmEvResult time = Evaluate(QStringLiteral("time"));
    EXPECT_EQ(time.ValueKind, evkString);
    // Only the kind and the final "M" are checked: the clock decides the digits, and the U.S.
    // English setting gives an AM or PM ending.
    EXPECT_TRUE(time.Text().endsWith(QStringLiteral("M")));
}

TEST_F(ExprTest, ResultToTextAndFailures)
{
    // A float of zero is shown as "0", with no decimal places.
    EXPECT_EQ(ResultToText(TVmEvResult::Float(0.0)), QStringLiteral("0"));
    EXPECT_EQ(ResultToText(TVmEvResult::Integer(-12)), QStringLiteral("-12"));
    EXPECT_EQ(ResultToText(TVmEvResult::Boolean(false)), QStringLiteral("False"));
    // ResultToText does not render an error result: it throws EVmError, whose message puts "Error
    // in expression : " before the result's text.
    try {
        ResultToText(TVmEvResult::Error(u"boom"));
        FAIL() << "no failure raised";
    } catch (const EVmError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Error in expression : boom"));
    }
    // Calling Compute on an evaluator that has never compiled anything throws EVmError rather than
    // returning an error result.
    TVmEvaluator idle;
    try {
        idle.Compute();
        FAIL() << "no failure raised";
    } catch (const EVmError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Evaluator not prepared"));
    }
    // Discard after Compile returns the evaluator to the unprepared state, so the next Compute
    // throws again.
    idle.Compile(QStringLiteral("1"));
    idle.Discard();
    EXPECT_THROW(idle.Compute(), EVmError);
}

TEST_F(ExprTest, DecimalPointIsAPointUnderAnyLocale)
{
    // A copy of U.S. English with comma as the decimal separator and point as the thousands
    // separator; ExprTest::SetUp restores U.S. English before the next test.
    vp::LocaleSettings german = vp::LocaleSettings::UsEnglish();
    german.decimalSeparator = QLatin1Char(',');
    german.thousandSeparator = QLatin1Char('.');
    vp::SetCurrentLocale(german);
    // The parser always reads "1.5" with a point. Only ResultToText follows the locale, so the
    // same 2.5 is shown as "2,5".
    TVmEvResult r = Evaluate(QStringLiteral("1.5 + 1"));
    EXPECT_EQ(r.ValueKind, evkFloat);
    EXPECT_EQ(r.FloatValue, 2.5);
    EXPECT_EQ(ResultToText(r), QStringLiteral("2,5"));
}

TEST_F(ExprTest, RegistryHoldsTheBuiltInsInOrder)
{
    const char* names[] = {"IF",  "STR",   "UPPER", "LOWER", "PRETTY",  "TIME", "DATE",
                           "COPY", "SUM",  "COUNT", "MAX",   "MIN",     "AVERAGE", "TRUE",
                           "FALSE", "INT", "FRAC",  "SQRT",  "DIV",     "TYPEOF", "FORMATNUMERIC"};
    // The registry is shared by the whole process, so other tests may have published more
    // functions; ASSERT_GE accepts those and checks only the first 21 entries.
    TVmFunctionLibrary& registry = FunctionRegistry();
    ASSERT_GE(registry.Count(), 21);
    for (int i = 0; i < 21; ++i)
        EXPECT_EQ(registry.EntryAt(i)->FunctionName, QString::fromUtf8(names[i]));
    // Lookup ignores case: "div" finds the entry named DIV.
    const TVmLibraryEntry* div = registry.Find(u"div");
    ASSERT_TRUE(div);
    EXPECT_EQ(div->HelpText, QStringLiteral("DIV(<X>, <Y>) | Integer division of <X> by <Y>"));
    EXPECT_EQ(div->Signature, QStringLiteral("2NN"));
    EXPECT_EQ(registry.EntryAt(0)->Signature, QStringLiteral("5BVV"));
    // An unknown name still yields an element (it is dereferenced here), and that element does not
    // accumulate.
    EXPECT_EQ(registry.CreateElement(QStringLiteral("NOPE"))->Accumulates, false);
}

// A function published later is found by expressions compiled afterwards.
class TwiceFunction : public TVmEvElementFunction {
public:
    // Receives the arguments already evaluated and reports through result: an integer doubled, or
    // an error for any other count or kind.
    void ComputeResult(const TVmEvArgs& args, TVmEvResult& result) override
    {
        if (args.Count() == 1 && args.At(0).ValueKind == evkInteger)
            result.SetInteger(args.At(0).IntValue * 2);
        else
            result.SetError(u"TWICE needs an integer");
    }
};

TEST_F(ExprTest, PublishedFunctionsTakeAnyNumberOfArguments)
{
    // Publishing adds TWICE to the shared registry for the rest of the process. Five arguments
    // still reach ComputeResult, so the signature given here does not limit the count; the
    // function checks it.
    PublishFunction<TwiceFunction>(QStringLiteral("TWICE"), QStringLiteral("TWICE(<X>)|"), QStringLiteral("2N"),
                                   QStringLiteral("tests"));
    EXPECT_EQ(Shown(Evaluate(QStringLiteral("twice(21) + 0"))), "I:42");
    EXPECT_EQ(Shown(Evaluate(QStringLiteral("TWICE(1, 2, 3, 4, 5)"))), "E:TWICE needs an integer");
    // With 101 arguments the evaluator reports "Too many arguments" on its own, so ComputeResult
    // never runs.
    QString many = QStringLiteral("TWICE(") + QStringLiteral("1,").repeated(100) + QStringLiteral("1)");
    EXPECT_EQ(Shown(Evaluate(many)), "E:Too many arguments");
}

// An evaluator subclass may supply names of its own and fall back on the usual ones.
class LineEvaluator : public TVmEvaluator {
protected:
    // Called while compiling for each name that is not a function. LINE, in any case, is compiled
    // as the constant 42, and every other name goes to the base resolver.
    void ResolveVariable(const QString& name) override
    {
        if (name.compare(QStringLiteral("LINE"), Qt::CaseInsensitive) == 0)
            Append(std::make_unique<TVmEvElementConstant>(TVmEvResult::Integer(42)));
        else
            TVmEvaluator::ResolveVariable(name);
    }
};

TEST_F(ExprTest, SubclassesResolveNamesOfTheirOwn)
{
    LineEvaluator e;
    // The bracketed, bare and argument forms all resolve through ResolveVariable: 42 + 42 +
    // SUM(line), and SUM is 0 outside accumulation, so the total is 84.
    e.Compile(QStringLiteral("[Line] + LINE + SUM(line)"));
    EXPECT_EQ(Shown(e.Compute()), "I:84");
    // Compiling again replaces the previous expression. COLUMN falls through to the base resolver,
    // which reports it in upper case.
    e.Compile(QStringLiteral("Column"));
    EXPECT_EQ(Shown(e.Compute()), "E:Unknown function : COLUMN");
}

}  // namespace
