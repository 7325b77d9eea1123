// The function registry and the plain built-in functions.

#include "library/VmExpr/VmExpr_p.h"

#include "platform/core/Locale.h"
#include "platform/core/Rounding.h"

#include <QDate>
#include <QTime>

#include <cmath>
#include <limits>
#include <optional>

namespace {

// Integer and float both count as numbers; AsDouble converts integers and reads floats directly,
// and it is only meaningful after IsNumber.
bool IsNumber(const TVmEvResult& r) { return r.ValueKind == evkInteger || r.ValueKind == evkFloat; }
double AsDouble(const TVmEvResult& r) { return r.ValueKind == evkInteger ? double(r.IntValue) : r.FloatValue; }

// A float as a 32-bit integer; false when it does not fit (or is not a number).
bool FitsInt32(double value) { return value >= -2147483648.0 && value <= 2147483647.0; }

void WrongArguments(TVmEvResult& result, const QString& name)
{
    SetErrorMessage(result, ExprTexts().WrongArguments, name);
}

// UPPER, LOWER and PRETTY: one string argument, else an error (passing an error on).
bool SingleString(const TVmEvArgs& args, TVmEvResult& result, const QString& name)
{
    // A wrong argument count is reported as MissingArgument, also when there are too many.
    if (args.Count() != 1) {
        SetErrorMessage(result, ExprTexts().MissingArgument, name);
        return false;
    }
    const TVmEvResult& arg = args.At(0);
    if (arg.ValueKind == evkString)
        return true;
    // An error argument is passed on unchanged as the result, so the first error in a chain stays
    // visible.
    if (arg.ValueKind == evkError)
        result = arg;
    else
        WrongArguments(result, name);
    return false;
}

// Register adds through this function, so the built-ins go in without calling FunctionRegistry
// again.
TVmFunctionLibrary& Library()
{
    static TVmFunctionLibrary library;
    return library;
}

// ElementClass is the factory that CreateElement calls to build a fresh element for each use of
// the name.
std::unique_ptr<TVmLibraryEntry> MakeEntry(TVmElementClass elementClass, const QString& name, const QString& helpText,
                                           const QString& signature, const QString& supplier)
{
    auto entry = std::make_unique<TVmLibraryEntry>();
    entry->FunctionName = name;
    entry->HelpText = helpText;
    entry->Signature = signature;
    entry->ElementClass = std::move(elementClass);
    entry->Supplier = supplier;
    return entry;
}

// The help text is the prototype directly followed by the help, with no separator. All built-ins
// share the same supplier text, and the factory creates a new T on each call.
template <class T>
void Builtin(const QString& name, const QString& prototype, const QString& help, const QString& signature)
{
    Library().Add(MakeEntry([] { return std::unique_ptr<TVmEvElementFunction>(new T); }, name, prototype + help,
                            signature, ExprTexts().Supplier));
}

// Registration order is catalog order, which EntryAt indexes follow. Because Find returns the
// first match, a function published later under a built-in's name never shadows the built-in.
void Register()
{
    const VmExprTexts& t = ExprTexts();
    Builtin<TVmEvIfFunction>(QStringLiteral("IF"), t.IfPrototype, t.IfHelp, t.IfSignature);
    Builtin<TVmEvStrFunction>(QStringLiteral("STR"), t.StrPrototype, t.StrHelp, t.StrSignature);
    Builtin<TVmEvUpperFunction>(QStringLiteral("UPPER"), t.UpperPrototype, t.UpperHelp, t.UpperSignature);
    Builtin<TVmEvLowerFunction>(QStringLiteral("LOWER"), t.LowerPrototype, t.LowerHelp, t.LowerSignature);
    Builtin<TVmEvPrettyFunction>(QStringLiteral("PRETTY"), t.PrettyPrototype, t.PrettyHelp, t.PrettySignature);
    Builtin<TVmEvTimeFunction>(QStringLiteral("TIME"), t.TimePrototype, t.TimeHelp, t.TimeSignature);
    Builtin<TVmEvDateFunction>(QStringLiteral("DATE"), t.DatePrototype, t.DateHelp, t.DateSignature);
    Builtin<TVmEvCopyFunction>(QStringLiteral("COPY"), t.CopyPrototype, t.CopyHelp, t.CopySignature);
    Builtin<TVmEvSumFunction>(QStringLiteral("SUM"), t.SumPrototype, t.SumHelp, t.SumSignature);
    Builtin<TVmEvCountFunction>(QStringLiteral("COUNT"), t.CountPrototype, t.CountHelp, t.CountSignature);
    Builtin<TVmEvMaxFunction>(QStringLiteral("MAX"), t.MaxPrototype, t.MaxHelp, t.MaxSignature);
    Builtin<TVmEvMinFunction>(QStringLiteral("MIN"), t.MinPrototype, t.MinHelp, t.MinSignature);
    Builtin<TVmEvAverageFunction>(QStringLiteral("AVERAGE"), t.AveragePrototype, t.AverageHelp, t.AverageSignature);
    Builtin<TVmEvTrue>(QStringLiteral("TRUE"), t.TruePrototype, t.TrueHelp, t.TrueSignature);
    Builtin<TVmEvFalse>(QStringLiteral("FALSE"), t.FalsePrototype, t.FalseHelp, t.FalseSignature);
    Builtin<TVmEvIntFunction>(QStringLiteral("INT"), t.IntPrototype, t.IntHelp, t.IntSignature);
    Builtin<TVmEvFracFunction>(QStringLiteral("FRAC"), t.FracPrototype, t.FracHelp, t.FracSignature);
    Builtin<TVmEvSQRTFunction>(QStringLiteral("SQRT"), t.SqrtPrototype, t.SqrtHelp, t.SqrtSignature);
    Builtin<TVmEvDivFunction>(QStringLiteral("DIV"), t.DivPrototype, t.DivHelp, t.DivSignature);
    Builtin<TVmEvTypeOfFunction>(QStringLiteral("TYPEOF"), t.TypeOfPrototype, t.TypeOfHelp, t.TypeOfSignature);
    Builtin<TVmEvFormatNumericFunction>(QStringLiteral("FORMATNUMERIC"), t.FormatNumericPrototype, t.FormatNumericHelp, t.FormatNumericSignature);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Registry

TVmLibrary::~TVmLibrary() = default;

const TVmLibraryEntry* TVmLibrary::EntryAt(int index) const
{
    return index >= 0 && index < Count() ? m_catalog[size_t(index)].get() : nullptr;
}

// Case-insensitive linear scan that returns the first registered match, or null.
const TVmLibraryEntry* TVmLibrary::Find(QStringView name) const
{
    for (const auto& entry : m_catalog) {
        if (name.compare(entry->FunctionName, Qt::CaseInsensitive) == 0)
            return entry.get();
    }
    return nullptr;
}

// Appends without a duplicate check; duplicates are only ever reached through EntryAt.
void TVmLibrary::Add(std::unique_ptr<TVmLibraryEntry> entry) { m_catalog.push_back(std::move(entry)); }

// Each call builds a new element owned by the caller. An unknown name, a missing factory or a
// factory that returns null all give an error element naming the function.
std::unique_ptr<TVmEvElement> TVmFunctionLibrary::CreateElement(const QString& name) const
{
    if (const TVmLibraryEntry* entry = Find(name); entry && entry->ElementClass) {
        if (std::unique_ptr<TVmEvElementFunction> element = entry->ElementClass())
            return element;
    }
    return std::make_unique<TVmEvElementError>(FormatMessage(ExprTexts().UnknownFunction, name));
}

TVmFunctionLibrary& FunctionRegistry()
{
    // The built-ins go in on first use; Register() reaches the library through Library(), not
    // through this function, so the initialisation does not re-enter itself.
    static const bool filled = (Register(), true);
    (void)filled;
    return Library();
}

// Goes through FunctionRegistry, so the built-ins are registered first and keep their precedence
// over published names.
void PublishFunction(TVmElementClass elementClass, const QString& name, const QString& helpText,
                     const QString& signature, const QString& supplier)
{
    FunctionRegistry().Add(MakeEntry(std::move(elementClass), name, helpText, signature, supplier));
}

// ---------------------------------------------------------------------------------------------
// Plain functions

void TVmEvTrue::ComputeResult(const TVmEvArgs& args, TVmEvResult& result)
{
    // Any argument at all gives TooManyArguments; FALSE below behaves the same way.
    if (args.Count() == 0)
        result.SetBoolean(true);
    else
        result.SetError(ExprTexts().TooManyArguments);
}

void TVmEvFalse::ComputeResult(const TVmEvArgs& args, TVmEvResult& result)
{
    if (args.Count() == 0)
        result.SetBoolean(false);
    else
        result.SetError(ExprTexts().TooManyArguments);
}

void TVmEvIfFunction::ComputeResult(const TVmEvArgs& args, TVmEvResult& result)
{
    // The condition must be a real boolean, so an integer 1 is WrongArguments. The result is a
    // copy of the chosen argument, and it may itself be an error.
    if (args.Count() == 3 && args.At(0).ValueKind == evkBoolean)
        result = args.At(args.At(0).BoolValue ? 1 : 2);
    else
        WrongArguments(result, QStringLiteral("IF"));
}

void TVmEvTypeOfFunction::ComputeResult(const TVmEvArgs& args, TVmEvResult& result)
{
    if (args.Count() != 1) {
        WrongArguments(result, QStringLiteral("TypeOf"));
        return;
    }
    // Unlike UPPER and the others, an error argument is described as "ERROR" rather than passed
    // on.
    switch (args.At(0).ValueKind) {
    case evkInteger:
        result.SetString(u"INTEGER");
        break;
    case evkFloat:
        result.SetString(u"FLOAT");
        break;
    case evkString:
        result.SetString(u"STRING");
        break;
    case evkBoolean:
        result.SetString(u"BOOLEAN");
        break;
    case evkError:
        result.SetString(u"ERROR");
        break;
    default:
        result.SetError(ExprTexts().UnknownType);
        break;
    }
}

void TVmEvIntFunction::ComputeResult(const TVmEvArgs& args, TVmEvResult& result)
{
    if (args.Count() == 1 && args.At(0).ValueKind == evkInteger) {
        result.SetInteger(args.At(0).IntValue);
    } else if (args.Count() == 1 && args.At(0).ValueKind == evkFloat && FitsInt32(std::trunc(args.At(0).FloatValue))) {
        result.SetInteger(qint32(std::trunc(args.At(0).FloatValue)));
    } else {
        WrongArguments(result, QStringLiteral("INT"));
    }
}

void TVmEvFracFunction::ComputeResult(const TVmEvArgs& args, TVmEvResult& result)
{
    // An integer gives the float 0.0; a float keeps its sign, so -3.25 gives -0.25.
    if (args.Count() == 1 && args.At(0).ValueKind == evkInteger)
        result.SetFloat(0.0);
    else if (args.Count() == 1 && args.At(0).ValueKind == evkFloat)
        result.SetFloat(args.At(0).FloatValue - std::trunc(args.At(0).FloatValue));
    else
        WrongArguments(result, QStringLiteral("FRAC"));
}

void TVmEvSQRTFunction::ComputeResult(const TVmEvArgs& args, TVmEvResult& result)
{
    // A wrong count, a non-number and a negative value all report InvalidSqrt; the integer 9 gives
    // the float 3.0.
    if (args.Count() == 1 && IsNumber(args.At(0)) && AsDouble(args.At(0)) >= 0)
        result.SetFloat(std::sqrt(AsDouble(args.At(0))));
    else
        result.SetError(ExprTexts().InvalidSqrt);
}

void TVmEvDivFunction::ComputeResult(const TVmEvArgs& args, TVmEvResult& result)
{
    if (args.Count() != 2 || !IsNumber(args.At(0)) || !IsNumber(args.At(1))) {
        WrongArguments(result, QStringLiteral("DIV"));
        return;
    }
    // Floats round to the nearest integer, halves to even; out of the 32-bit range is an error.
    qint64 operand[2];
    // Example: 7.5 rounds to 8 and 6.5 to 6, then 8 DIV 3 is 2. Division truncates toward zero, so
    // -7 DIV 2 is -3.
    for (int i = 0; i < 2; ++i) {
        const TVmEvResult& arg = args.At(i);
        if (arg.ValueKind == evkInteger) {
            operand[i] = arg.IntValue;
        } else if (FitsInt32(double(vp::RoundHalfEvenFloat(arg.FloatValue)))) {
            operand[i] = vp::RoundHalfEven(arg.FloatValue);
        } else {
            WrongArguments(result, QStringLiteral("DIV"));
            return;
        }
    }
    if (operand[1] == 0)
        result.SetError(ExprTexts().DivisionByZero);
    else if (operand[0] / operand[1] > std::numeric_limits<qint32>::max())
        WrongArguments(result, QStringLiteral("DIV"));  // -2147483648 divided by -1
    else
        result.SetInteger(qint32(operand[0] / operand[1]));
}

void TVmEvStrFunction::ComputeResult(const TVmEvArgs& args, TVmEvResult& result)
{
    if (args.Count() != 1) {
        result.SetError(ExprTexts().ConversionError);
        return;
    }
    const TVmEvResult& arg = args.At(0);
    // Numbers go through ResultToEvText, so integers become plain digits and floats go through
    // FloatToStr. Booleans give the fixed words True and False, not the localised texts. A string
    // argument is not passed through; it is a ConversionError, and so is an error.
    switch (arg.ValueKind) {
    case evkInteger:
    case evkFloat:
        ResultToEvText(arg, result.TextValue);
        result.ValueKind = evkString;
        break;
    case evkBoolean:
        result.SetString(arg.BoolValue ? u"True" : u"False");
        break;
    default:
        result.SetError(ExprTexts().ConversionError);
        break;
    }
}

void TVmEvUpperFunction::ComputeResult(const TVmEvArgs& args, TVmEvResult& result)
{
    if (SingleString(args, result, QStringLiteral("UPPER")))
        result.SetString(vp::UpperCase(args.At(0).Text()));
}

void TVmEvLowerFunction::ComputeResult(const TVmEvArgs& args, TVmEvResult& result)
{
    if (SingleString(args, result, QStringLiteral("LOWER")))
        result.SetString(vp::LowerCase(args.At(0).Text()));
}

void TVmEvPrettyFunction::ComputeResult(const TVmEvArgs& args, TVmEvResult& result)
{
    if (!SingleString(args, result, QStringLiteral("PRETTY")))
        return;
    QString text = args.At(0).Text();
    if (text.isEmpty()) {
        result.SetString(text);
        return;
    }
    // The first character is a whole code point: a surrogate pair is upper-cased together.
    qsizetype head = text.size() >= 2 && text[0].isHighSurrogate() && text[1].isLowSurrogate() ? 2 : 1;
    // Example: "hELLO wORLD" becomes "Hello world".
    result.SetString(vp::UpperCase(text.left(head)) + vp::LowerCase(text.mid(head)));
}

void TVmEvTimeFunction::ComputeResult(const TVmEvArgs& args, TVmEvResult& result)
{
    // The time is read on every call, unlike the AppStartTime constant of the shared environment;
    // DATE behaves the same way.
    if (args.Count() == 0)
        result.SetString(vp::TimeToStr(QTime::currentTime()));
    else
        result.SetError(ExprTexts().TooManyArguments);
}

void TVmEvDateFunction::ComputeResult(const TVmEvArgs& args, TVmEvResult& result)
{
    if (args.Count() == 0)
        result.SetString(vp::DateToStr(QDate::currentDate()));
    else
        result.SetError(ExprTexts().TooManyArguments);
}

void TVmEvCopyFunction::ComputeResult(const TVmEvArgs& args, TVmEvResult& result)
{
    if (args.Count() != 3 || args.At(0).ValueKind != evkString || args.At(1).ValueKind != evkInteger ||
        args.At(2).ValueKind != evkInteger) {
        WrongArguments(result, QStringLiteral("COPY"));
        return;
    }
    QStringView text = args.At(0).TextValue.View();
    // Positions start at 1; 0 and negative starts count as 1. A start past the end or a negative
    // length gives an empty string.
    qint64 start = std::max<qint64>(args.At(1).IntValue, 1);
    qint64 length = args.At(2).IntValue;
    if (start > text.size() || length < 0) {
        result.SetString(QStringView());
        return;
    }
    // The length is clamped to what remains: with "ABCDE", start 4 and length 10, the length
    // becomes 2 and the result is "DE".
    length = std::min<qint64>(length, text.size() - start + 1);
    // Positions count UTF-16 code units; a character written as a surrogate pair is never cut
    // in two: a start on its second half moves past it, an end on its first half stops before.
    if (length > 0 && text[start - 1].isLowSurrogate() && start >= 2 && text[start - 2].isHighSurrogate()) {
        ++start;
        --length;
    }
    // Index start + length - 2 is the last unit copied; if it is a high surrogate whose low half
    // would be left out, it is dropped as well.
    if (length > 0 && text[start + length - 2].isHighSurrogate() && start + length - 1 < text.size() &&
        text[start + length - 1].isLowSurrogate())
        --length;
    // Copy first: the argument and the result may be the same storage in the caller's eyes.
    TVmEvText piece(text.mid(start - 1, length));
    result.ValueKind = evkString;
    result.TextValue = piece;
}

void TVmEvFormatNumericFunction::ComputeResult(const TVmEvArgs& args, TVmEvResult& result)
{
    if (args.Count() != 2 || args.At(0).ValueKind != evkString || !IsNumber(args.At(1))) {
        WrongArguments(result, QStringLiteral("FORMATNUMERIC"));
        return;
    }
    // The format string comes first and the number second; an integer is converted to double. An
    // empty optional from TryFormatFloat means the format was rejected, which gives InvalidFormat.
    if (std::optional<QString> text = vp::TryFormatFloat(args.At(0).Text(), AsDouble(args.At(1))))
        result.SetString(*text);
    else
        result.SetError(ExprTexts().InvalidFormat);
}
