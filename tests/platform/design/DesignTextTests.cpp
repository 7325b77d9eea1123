// The text form of designs: values as written, faults with their line and reason, the limits
// that bound a hostile design, and printing that reads back to the same bytes.
#include "platform/design/DesignText.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

using vp::design::Assignment;
using vp::design::DesignError;
using vp::design::Limits;
using vp::design::Object;
using vp::design::Parse;
using vp::design::Print;
using vp::design::Value;
using Kind = vp::design::Value::Kind;

namespace {

QByteArray Wrap(const QByteArray& property) { return "object A: TB\n  " + property + "\nend\n"; }

// The value of the only property of a one-property design.
Value ValueOf(const QByteArray& property)
{
    const Object o = Parse(Wrap(property), QStringLiteral("t.vmd"));
    // These are expectations rather than assertions, since a helper that returns a value cannot
    // use ASSERT. With no property it returns a default Value, so the caller's check fails instead
    // of reading past the end.
    EXPECT_EQ(o.properties.size(), 1u);
    return o.properties.empty() ? Value() : o.properties.front().value;
}

// Builds a string from one code point; codes above 0xFFFF become two UTF-16 units, as the cases
// above the basic plane need.
QString FromUcs4(char32_t c) { return QString::fromUcs4(&c, 1); }

// Runs `parse` and gives the error it raised; fails the test when it raised none.
DesignError ErrorOf(const std::function<void()>& parse)
{
    // Only DesignError is caught, so any other exception leaves the test. The caught error is
    // returned by value so callers can inspect it after the throwing frame is gone.
    try {
        parse();
    } catch (const DesignError& error) {
        return error;
    }
    ADD_FAILURE() << "no error";
    // An empty file and line -1 match no expected case, so the checks that follow fail too.
    return DesignError(QString(), -1, QString());
}

}  // namespace

TEST(DesignText, ReadsEachKindOfValue)
{
    // Each case pairs a property line with a check closure built by one of the factories below, so
    // every value kind has its own fields compared.
    struct Case {
        const char* name;
        QByteArray property;
        std::function<void(const Value&)> check;
    };
    // The hex flag is checked as well, so $10 and 16 are told apart even though both hold the same
    // integer.
    auto integer = [](qint64 n, bool hex) {
        return [=](const Value& v) {
            EXPECT_EQ(v.kind, Kind::Integer);
            EXPECT_EQ(v.integer, n);
            EXPECT_EQ(v.hex, hex);
        };
    };
    auto real = [](double d) {
        return [=](const Value& v) {
            EXPECT_EQ(v.kind, Kind::Float);
            EXPECT_EQ(v.number, d);
            // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign bit is compared separately for
            // the negative zero case.
            EXPECT_EQ(std::signbit(v.number), std::signbit(d));
        };
    };
    auto text = [](Kind kind, QString s) {
        return [=](const Value& v) {
            EXPECT_EQ(v.kind, kind);
            EXPECT_EQ(v.text, s);
        };
    };
    auto elements = [](Kind kind, std::vector<QString> printed) {
        return [=](const Value& v) {
            ASSERT_EQ(v.kind, kind);
            ASSERT_EQ(v.elements.size(), printed.size());
            for (size_t i = 0; i < printed.size(); ++i) {
                const Value& e = v.elements[i];
                // Elements are rendered to one string for comparison: integers in decimal, floats
                // as f plus FloatText so 2 and 2.0 differ, and anything else as its text. For
                // example, (1.5 2 -3) gives f1.5, 2, -3.
                const QString shown = e.kind == Kind::Integer ? QString::number(e.integer)
                                      : e.kind == Kind::Float ? QStringLiteral("f") + vp::design::FloatText(e.number)
                                                              : e.text;
                EXPECT_EQ(shown, printed[i]) << i;
            }
        };
    };
    // Sixteen F digits fill all 64 bits and so read as -1, and -$10 is -16 with the hex flag kept.
    // Inside a string, '' is one quote, and #n appends code n, so #13#10 is CR LF. A + joins
    // strings even across a line break. A set holds names, a list holds numbers or strings, and <
    // > holds items, each item being a list of properties.
    const Case cases[] = {
        {"decimal", "P = 42", integer(42, false)},
        {"negative", "P = -7", integer(-7, false)},
        {"plus sign", "P = +7", integer(7, false)},
        {"leading zeros", "P = 007", integer(7, false)},
        {"largest", "P = 9223372036854775807", integer(std::numeric_limits<qint64>::max(), false)},
        {"smallest", "P = -9223372036854775808", integer(std::numeric_limits<qint64>::min(), false)},
        {"hex", "P = $00E0e0E0", integer(0xE0E0E0, true)},
        {"hex of 16 digits", "P = $FFFFFFFFFFFFFFFF", integer(-1, true)},
        {"negative hex", "P = -$10", integer(-16, true)},
        {"float", "P = 127.0", real(127.0)},
        {"float with exponent", "P = -1.5e3", real(-1500.0)},
        {"exponent without fraction", "P = 2E-2", real(0.02)},
        {"negative zero", "P = -0.0", real(-0.0)},
        {"near the smallest double", "P = 5e-324", real(5e-324)},
        {"near the largest double", "P = 1.7976931348623157e308", real(1.7976931348623157e308)},
        {"string", "P = 'text'", text(Kind::String, QStringLiteral("text"))},
        {"empty string", "P = ''", text(Kind::String, QString())},
        {"doubled quote", "P = 'it''s'", text(Kind::String, QStringLiteral("it's"))},
        {"only a quote", "P = ''''", text(Kind::String, QStringLiteral("'"))},
        {"character codes", "P = #13#10", text(Kind::String, QStringLiteral("\r\n"))},
        {"codes and runs", "P = 'a'#9'b'#39", text(Kind::String, QStringLiteral("a\tb'"))},
        {"joined over lines", "P = 'ab' +\n    'cd' + #33", text(Kind::String, QStringLiteral("abcd!"))},
        {"UTF-8 text", "P = 'Caf\xc3\xa9 \xe2\x82\xac'", text(Kind::String, QStringLiteral(u"Caf\u00e9 \u20ac"))},
        {"code above the basic plane", "P = #128512", text(Kind::String, FromUcs4(0x1F600))},
        {"UTF-8 above the basic plane", "P = '\xf0\x9f\x98\x80'", text(Kind::String, FromUcs4(0x1F600))},
        {"the last code", "P = #1114111", text(Kind::String, FromUcs4(0x10FFFF))},
        {"code zero", "P = 'a'#0'b'", text(Kind::String, QString(QStringLiteral("a")) + QChar(0) + QStringLiteral("b"))},
        {"identifier", "P = rbDetail", text(Kind::Identifier, QStringLiteral("rbDetail"))},
        {"nil", "P = nil", text(Kind::Identifier, QStringLiteral("nil"))},
        {"set", "P = [FirstPageHeader, Compression]", elements(Kind::Set, {QStringLiteral("FirstPageHeader"), QStringLiteral("Compression")})},
        {"empty set", "P = []", elements(Kind::Set, {})},
        {"number list", "P = (1.5 2\n  -3)", elements(Kind::List, {QStringLiteral("f1.5"), QStringLiteral("2"), QStringLiteral("-3")})},
        {"list with commas", "P = (1, 2)", elements(Kind::List, {QStringLiteral("1"), QStringLiteral("2")})},
        {"string list", "P = (\n  'a'\n  'b' + 'c')", elements(Kind::List, {QStringLiteral("a"), QStringLiteral("bc")})},
        {"empty list", "P = ()", elements(Kind::List, {})},
        {"collection",
         "P = <\n  item\n    Name = 'x'\n    Size = 2\n  end\n  item\n  end>",
         [](const Value& v) {
             ASSERT_EQ(v.kind, Kind::Items);
             ASSERT_EQ(v.items.size(), 2u);
             ASSERT_EQ(v.items[0].size(), 2u);
             EXPECT_EQ(v.items[0][1].name, QStringLiteral("Size"));
             EXPECT_EQ(v.items[0][1].line, 5);
             EXPECT_TRUE(v.items[1].empty());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A thrown error is reported and the loop goes on, so one bad case does not hide the rest.
        try {
            c.check(ValueOf(c.property));
        } catch (const DesignError& error) {
            ADD_FAILURE() << error.what();
        }
    }
}

TEST(DesignText, ReadsBlocksNamesAndLines)
{
    // The text starts with a UTF-8 byte order mark, mixes the case of object and end, and uses
    // CRLF endings. None of these shift the line count, which starts at 1 on the first line.
    const Object o = Parse("\xef\xbb\xbfOBJECT frm: TfrmMain\r\n  Font.Name = 'Arial'\r\n  Object TVmBand\r\n"
                           "    object Inner: TVmLabel\r\n    End\r\n  end\r\n  Tag = 1\r\nEND\r\n",
                           QStringLiteral("t.vmd"));
    EXPECT_EQ(o.name, QStringLiteral("frm"));
    EXPECT_EQ(o.className, QStringLiteral("TfrmMain"));
    // Only Font.Name and Tag are the root's properties; the dotted path stays one name, and the
    // band's block is a child, not a property.
    ASSERT_EQ(o.properties.size(), 2u);
    EXPECT_EQ(o.properties[0].name, QStringLiteral("Font.Name"));
    EXPECT_EQ(o.properties[1].line, 7);
    ASSERT_EQ(o.children.size(), 1u);
    // Object TVmBand has no name part, so the child's name is empty and only its class is set.
    EXPECT_TRUE(o.children[0].name.isEmpty());
    EXPECT_EQ(o.children[0].className, QStringLiteral("TVmBand"));
    EXPECT_EQ(o.children[0].line, 3);
    ASSERT_EQ(o.children[0].children.size(), 1u);
    EXPECT_EQ(o.children[0].children[0].name, QStringLiteral("Inner"));
    EXPECT_EQ(o.children[0].children[0].line, 4);
}

TEST(DesignText, RefusesMalformedTextNamingLineAndReason)
{
    struct Case {
        const char* name;
        QByteArray text;
        int line;
        const char* fragment;
    };
    // line is where the fault is reported. End-of-file cases report the line after the last
    // newline, such as 3 for the unfinished object, and 0 marks faults of the whole file, such as
    // text that is not UTF-8. The NUL case gives its length, 25, because the literal would
    // otherwise stop at the embedded zero: 13 bytes of header, 7 of the property, the NUL, then a
    // newline and end.
    const Case cases[] = {
        {"empty", "", 1, "a design begins with 'object Name: TClass'"},
        {"no object", "\n\nend", 3, "a design begins with"},
        {"no name", "object\n", 2, "expected a name after 'object', found the end of the file"},
        {"no class", "object A: 5", 1, "expected a class name after ':', found a number"},
        {"no end", "object A: TB\n  P = 1\n", 3, "expected a property, 'object' or 'end' in A, found the end of the file"},
        {"text after the end", "object A: TB\nend\nobject B: TB\nend", 3, "text after the final 'end'"},
        {"no equals", "object A: TB\n  P 1\nend", 2, "expected '=' after the property P, found a number"},
        {"no value", "object A: TB\n  P = ]\nend", 2, "expected a value for P, found ']'"},
        {"string open at the line end", "object A: TB\n  P = 'abc\n'\nend", 2, "a string is not closed on its line"},
        {"string open at the file end", "object A: TB\n  P = 'abc", 2, "a string is not closed on its line"},
        {"'#' without digits", "object A: TB\n  P = #\nend", 2, "'#' must be followed by a character code"},
        {"code beyond Unicode", "object A: TB\n  P = #1114112\nend", 2, "up to 1114111"},
        {"surrogate code", "object A: TB\n  P = #55296\nend", 2, "up to 1114111"},
        {"'+' before a number", "object A: TB\n  P = 'a' + 1\nend", 2, "expected a string after '+' in P"},
        {"sign before a name", "object A: TB\n  P = -a\nend", 2, "expected a number after the sign in P"},
        {"'$' alone", "object A: TB\n  P = $\nend", 2, "'$' is not followed by hexadecimal digits"},
        {"hex of 17 digits", "object A: TB\n  P = $10000000000000000\nend", 2, "more than 16 digits"},
        {"integer too large", "object A: TB\n\n  P = 9223372036854775808\nend", 3, "out of range"},
        {"negative too large", "object A: TB\n  P = -9223372036854775809\nend", 2, "out of range"},
        {"float too large", "object A: TB\n  P = 1e400\nend", 2, "out of range"},
        {"float too small", "object A: TB\n  P = 1e-400\nend", 2, "out of range"},
        {"number too long", "object A: TB\n  P = " + QByteArray(65, '1') + "\nend", 2, "longer than 64 characters"},
        {"set of numbers", "object A: TB\n  P = [a, 1]\nend", 2, "a set holds names only, found a number"},
        {"set without commas", "object A: TB\n  P = [a b]\nend", 2, "expected ',' or ']' in the set of P"},
        {"set not closed", "object A: TB\n  P = [a,", 2, "a set holds names only, found the end of the file"},
        {"list not closed", "object A: TB\n  P = (1\n  2\nend", 2, "the list of P is not closed"},
        {"list of sets", "object A: TB\n  P = ([a])\nend", 2, "expected a value for P, found '['"},
        {"collection of names", "object A: TB\n  P = <x>\nend", 2, "expected 'item' or '>' in P, found 'x'"},
        {"item not closed", "object A: TB\n  P = <item\n", 3, "expected a property or 'end' in an item of P"},
        {"path ends in a dot", "object A: TB\n  Font. = 1\nend", 2, "expected a name after '.' in Font"},
        {"control character", "object A: TB\n  P = 1\x01\nend", 2, "unexpected control character #1"},
        {"NUL byte", QByteArray("object A: TB\n  P = 1\0\nend", 25), 2, "unexpected control character #0"},
        {"stray character", "object A: TB\n  P = 1;\nend", 2, "unexpected character ';'"},
        {"non-ASCII name", "object A: TB\n  Gr\xc3\xb6\xc3\x9f""e = 1\nend", 2, "unexpected character"},
        {"not UTF-8", "object A: TB\n  P = '\xff'\nend", 0, "the design is not UTF-8 text"},
        {"lines counted over CRLF", "object A: TB\r\n\r\n  P = ;\r\nend", 3, "unexpected character ';'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DesignError error = ErrorOf([&] { Parse(c.text, QStringLiteral("bad.vmd")); });
        EXPECT_EQ(error.File(), QStringLiteral("bad.vmd"));
        EXPECT_EQ(error.Line(), c.line);
        EXPECT_TRUE(error.Message().contains(QLatin1String(c.fragment))) << error.what();
        // Every message starts with the file and line, as in bad.vmd:3: , or with the file alone
        // when the line is 0.
        const QString where = c.line > 0 ? QStringLiteral("bad.vmd:%1: ").arg(c.line) : QStringLiteral("bad.vmd: ");
        EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith(where)) << error.what();
    }
}

// Each limit: the design at the limit reads, one over is refused with a message naming it.
TEST(DesignText, RefusesDesignsBeyondItsLimits)
{
    // The limits are kept small so each case stays a few lines long.
    Limits limits;
    limits.maxBytes = 400;
    limits.maxDepth = 3;
    limits.maxObjects = 4;
    limits.maxElements = 3;
    limits.maxStringChars = 6;
    limits.maxNameChars = 8;
    auto nested = [](int blocks) {
        return QByteArray("object A: TB\n").repeated(blocks) + QByteArray("end\n").repeated(blocks);
    };
    // Pads the one-property design with trailing spaces to exactly size bytes. The unpadded text
    // is 27 bytes, so padded(400) adds 373 spaces.
    auto padded = [](qsizetype size) {
        const QByteArray text = Wrap("P = 'x'");
        return text + QByteArray(size - text.size(), ' ');
    };
    auto items = [](int depth) {
        return Wrap("P = " + QByteArray("<item P = ").repeated(depth) + "1" + QByteArray(" end>").repeated(depth));
    };
    struct Case {
        const char* name;
        QByteArray atLimit;
        QByteArray over;
        int line;
        const char* fragment;
    };
    const Case cases[] = {
        {"nested blocks", nested(3), nested(4), 4, "blocks are nested deeper than 3"},
        {"nested collections", items(2), items(3), 2, "nested deeper than 3"},
        {"objects", "object A: TB\n" + QByteArray("object TC end\n").repeated(3) + "end",
         "object A: TB\n" + QByteArray("object TC end\n").repeated(4) + "end", 5, "more than 4 objects"},
        {"list elements", Wrap("P = (1 2 3)"), Wrap("P = (1 2 3 4)"), 2, "more than 3 elements"},
        {"set elements", Wrap("P = [a, b, c]"), Wrap("P = [a, b, c, d]"), 2, "more than 3 elements"},
        {"collection items", Wrap("P = <item end item end item end>"), Wrap("P = <item end item end item end item end>"), 2,
         "more than 3 elements"},
        {"item properties", Wrap("P = <item A = 1 B = 2 C = 3 end>"), Wrap("P = <item A = 1 B = 2 C = 3 D = 4 end>"), 2,
         "more than 3 elements"},
        {"string", Wrap("P = 'abcdef'"), Wrap("P = 'abcdefg'"), 2, "a string is longer than 6 characters"},
        {"string of codes", Wrap("P = #97#98#99#100#101#102"), Wrap("P = #97#98#99#100#101#102#103"), 2, "longer than 6"},
        {"joined string", Wrap("P = 'abc' + 'def'"), Wrap("P = 'abc' +\n  'defg'"), 3, "longer than 6"},
        {"code above the basic plane", Wrap("P = 'abcd'#128512"), Wrap("P = 'abcde'#128512"), 2, "longer than 6"},
        {"name", Wrap("Abcdefgh = 1"), Wrap("Abcdefghi = 1"), 2, "a name is longer than 8 characters"},
        {"property path", Wrap("Ab.Cd.Ef = 1"), Wrap("Ab.Cd.Efg = 1"), 2, "a property name is longer than 8"},
        {"file size", padded(400), padded(401), 0,
         "the design is larger than 400 bytes"},
    };
    // The at-limit design must parse without error before the over-limit design is checked for its
    // line and message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            Parse(c.atLimit, QStringLiteral("big.vmd"), limits);
        } catch (const DesignError& error) {
            ADD_FAILURE() << "at the limit: " << error.what();
        }
        const DesignError error = ErrorOf([&] { Parse(c.over, QStringLiteral("big.vmd"), limits); });
        EXPECT_EQ(error.Line(), c.line);
        EXPECT_TRUE(error.Message().contains(QLatin1String(c.fragment))) << error.what();
    }
}

TEST(DesignText, DefaultLimitsRefuseHostileSizesQuickly)
{
    // Cases are built from the default values, so each stays one step past its limit if the
    // defaults change.
    const Limits defaults;
    struct Case {
        const char* name;
        QByteArray text;
        const char* fragment;
    };
    // Deep blocks never close and many objects has no final end, yet both are refused for their
    // limit before the end of the file is reached. The huge file is only spaces yet gets the size
    // message rather than the missing-object one, so size is checked before the text is read.
    const Case cases[] = {
        {"deep blocks", QByteArray("object A: TB\n").repeated(100000), "nested deeper than 32"},
        {"many objects", "object A: TB\n" + QByteArray("object TC end\n").repeated(defaults.maxObjects), "more than"},
        {"long list", Wrap("P = (" + QByteArray("1 ").repeated(defaults.maxElements + 1) + ")"), "elements"},
        {"long string", Wrap("P = '" + QByteArray(defaults.maxStringChars + 1, 'x') + "'"), "a string is longer"},
        {"huge file", QByteArray(defaults.maxBytes + 1, ' '), "larger than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DesignError error = ErrorOf([&] { Parse(c.text, QStringLiteral("big.vmd")); });
        EXPECT_TRUE(error.Message().contains(QLatin1String(c.fragment))) << error.what();
    }
}

TEST(DesignText, PrintedDesignReadsBackToTheSameBytes)
{
    auto str = [](QString s) { return Value::Str(std::move(s)); };
    Object inner;
    inner.className = QStringLiteral("TVmLabel");
    inner.properties = {{QStringLiteral("Caption"), str(QStringLiteral("a'b")), 0}};
    Object root;
    root.name = QStringLiteral("frm");
    root.className = QStringLiteral("TfrmMain");
    // The values sit at the edges of printing: qint64 extremes, negative hex, a double that needs
    // many digits, negative zero, the smallest and largest doubles, quotes, control codes and code
    // zero, text beyond ASCII and above the basic plane, empty sets and lists, and items nested in
    // items.
    root.properties = {
        {QStringLiteral("Zero"), Value::Int(0), 0},
        {QStringLiteral("Smallest"), Value::Int(std::numeric_limits<qint64>::min()), 0},
        {QStringLiteral("Largest"), Value::Int(std::numeric_limits<qint64>::max()), 0},
        {QStringLiteral("Color"), Value::Int(0xE0E0E0, true), 0},
        {QStringLiteral("NegativeHex"), Value::Int(-2, true), 0},
        {QStringLiteral("Tenth"), Value::Real(0.1), 0},
        {QStringLiteral("NegativeZero"), Value::Real(-0.0), 0},
        {QStringLiteral("Tiny"), Value::Real(std::numeric_limits<double>::denorm_min()), 0},
        {QStringLiteral("Huge"), Value::Real(std::numeric_limits<double>::max()), 0},
        {QStringLiteral("Empty"), str(QString()), 0},
        {QStringLiteral("Quotes"), str(QStringLiteral("''it''s''")), 0},
        {QStringLiteral("Controls"), str(QStringLiteral("a\r\nb\tc") + QChar(0) + QChar(127)), 0},
        {QStringLiteral("NonAscii"), str(QStringLiteral(u"Gr\u00fc\u00dfe \u4e2d\u6587 \u20ac")), 0},
        {QStringLiteral("Surrogates"), str(FromUcs4(0x1F600) + FromUcs4(0x10FFFF)), 0},
        {QStringLiteral("Name"), Value::Ident(QStringLiteral("rbDetail")), 0},
        {QStringLiteral("Set"), Value::SetOf({Value::Ident(QStringLiteral("a")), Value::Ident(QStringLiteral("b"))}), 0},
        {QStringLiteral("EmptySet"), Value::SetOf({}), 0},
        {QStringLiteral("Numbers"), Value::ListOf({Value::Real(1.5), Value::Int(-3)}), 0},
        {QStringLiteral("Strings"), Value::ListOf({str(QStringLiteral("x")), str(QString())}), 0},
        {QStringLiteral("EmptyList"), Value::ListOf({}), 0},
        {QStringLiteral("Sub.Path"), Value::Ident(QStringLiteral("True")), 0},
        {QStringLiteral("Items"),
         Value::ItemsOf({{{QStringLiteral("Name"), str(QStringLiteral("c")), 0},
                          {QStringLiteral("Nested"), Value::ItemsOf({{}}), 0}},
                         {}}),
         0},
    };
    root.children = {inner};

    const QByteArray printed = Print(root);
    Object again;
    try {
        again = Parse(printed, QStringLiteral("t.vmd"));
    } catch (const DesignError& error) {
        FAIL() << error.what() << "\n" << printed.constData();
    }
    // Reprinting the parsed design must give identical bytes, so the first print is a fixed point
    // of parsing and printing.
    EXPECT_EQ(Print(again), printed);
    ASSERT_EQ(again.properties.size(), root.properties.size());
    // Scalar fields are compared one by one; set, list and item contents are covered by the byte
    // comparison above.
    for (size_t i = 0; i < root.properties.size(); ++i) {
        const Value& want = root.properties[i].value;
        const Value& got = again.properties[i].value;
        SCOPED_TRACE(root.properties[i].name.toStdString());
        EXPECT_EQ(got.kind, want.kind);
        EXPECT_EQ(got.text, want.text);
        EXPECT_EQ(got.integer, want.integer);
        EXPECT_EQ(got.hex, want.hex);
        // Bits are compared with memcmp, since == would let -0.0 match 0.0.
        EXPECT_EQ(std::memcmp(&got.number, &want.number, sizeof(double)), 0) << got.number;
    }
}

TEST(DesignText, FloatTextIsShortestWithAPoint)
{
    struct Case {
        double value;
        const char* text;
    };
    // Each text is the shortest that reads back to the same double, with .0 added to whole
    // numbers. Exponents carry a sign and at least two digits, as 1e+20 and 1.5e-07 show.
    const Case cases[] = {
        {127.0, "127.0"},           {44.979166666666664, "44.979166666666664"}, {0.1, "0.1"}, {-0.0, "-0.0"},
        {1e20, "1e+20"},            {1.5e-7, "1.5e-07"},  {5e-324, "5e-324"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vp::design::FloatText(c.value), QLatin1String(c.text)) << c.text;
}

TEST(DesignText, StoredDesignsPrintAsTheyAreWritten)
{
    const QDir dir(QStringLiteral(VELLUM_TEST_SOURCE_DIR "/demo/designs"));
    const QStringList names = dir.entryList({QStringLiteral("*.vmd")}, QDir::Files);
    // An empty folder fails here, so the loop cannot pass by checking nothing.
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        // Each stored file must already be in printed form, byte for byte; the file name is passed
        // so that a parse error names the file.
        EXPECT_EQ(Print(Parse(text, name)), text);
    }
}
