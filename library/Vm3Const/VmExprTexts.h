/*
 * Holds the replaceable texts of the expression language as one struct of default strings. The
 * messages carry %s markers that are filled in order. The words below them are what can fill those
 * markers and what boolean results read as. Each built-in function has three texts under one name
 * stem: a prototype, a help line, and a signature. The signature's leading digit indexes
 * Categories.
 */
#pragma once

#include <QString>
#include <QStringList>

// Texts of the expression language: evaluation messages, the words filled into them, and the
// descriptions of the built-in functions offered to an expression-building dialog.
struct VmExprTexts {
    // Messages; %s is filled in order.
    QString EvaluatorNotPrepared = QStringLiteral("Evaluator not prepared");
    QString ErrorInExpression = QStringLiteral("Error in expression : %s");
    QString NestedTooDeeply = QStringLiteral("Expression nested too deeply : %s");
    // Two %s markers, filled in order: the first stands after "Operator" and the second before
    // "expressions".
    QString OperatorNotCompatible = QStringLiteral("Operator %s is not compatible with %s expressions");
    // Filled with the Add and String words in that order, it reads "Cannot add string
    // expressions".
    QString CannotOperate = QStringLiteral("Cannot %s %s expressions");
    QString CannotDivideByZero = QStringLiteral("Cannot divide by 0");
    QString FieldUnknownType = QStringLiteral("Field %s is of unknown type");
    QString IllegalNumeric = QStringLiteral("Illegal character in numeric contant \"%s\"");
    QString Missing = QStringLiteral("Missing %s");
    QString InvalidUseOfNot = QStringLiteral("Invalid use of NOT");
    QString UnknownFunction = QStringLiteral("Unknown function : %s");
    QString RecursiveCalls = QStringLiteral("Recursive calls not allowed");
    QString FloatOverflow = QStringLiteral("Floating point overflow");
    QString TooManyArguments = QStringLiteral("Too many arguments");
    QString WrongArguments = QStringLiteral("Wrong arguments for %s");
    QString UnknownType = QStringLiteral("Unknown type");
    QString InvalidSqrt = QStringLiteral("Invalid argument to SQRT function");
    QString DivisionByZero = QStringLiteral("Division by Zero");
    QString ConversionError = QStringLiteral("Conversion error");
    QString MissingArgument = QStringLiteral("Missing argument for %s");
    QString InvalidFormat = QStringLiteral("Invalid format or value specified");
    // Ends in a dash and a blank, so any text joined after it stands apart from the dash.
    QString CountPrefix = QStringLiteral("COUNT - ");

    // Words filled into the messages above, and the boolean texts of ResultToText.
    QString Numeric = QStringLiteral("numeric");
    QString String = QStringLiteral("string");
    QString Boolean = QStringLiteral("boolean");
    QString Add = QStringLiteral("add");
    QString Subtract = QStringLiteral("subtract");
    QString Multiply = QStringLiteral("multiply");
    QString Divide = QStringLiteral("divide");
    QString TrueText = QStringLiteral("True");
    QString FalseText = QStringLiteral("False");

    // Who supplied the built-in functions, and the categories of the signature digit
    // (index 0 lists every function).
    QString Supplier = QStringLiteral("Vellum");
    // Positions are fixed, because a signature's first digit is an index into this list. Moving or
    // removing an entry therefore moves functions into other categories. The signatures below use
    // digits 1, 2, 3, 5, 6 and 7, and none uses 4, "Database".
    QStringList Categories = {QStringLiteral("All"),         QStringLiteral("Date & time"),
                              QStringLiteral("Math & trig"), QStringLiteral("Statistical"),
                              QStringLiteral("Database"),    QStringLiteral("Logical"),
                              QStringLiteral("Information"), QStringLiteral("Other")};

    // Built-in functions: the prototype (ending with the bar) and the explanation of each.
    QString IfPrototype = QStringLiteral("IF(<Exp>, <X>, <Y>)|");
    QString IfHelp = QStringLiteral("Returns <X> or <Y> depending on the boolean expression <Exp>");
    QString StrPrototype = QStringLiteral("STR(<X>)|");
    QString StrHelp = QStringLiteral("Convert a numeric <X> to a string");
    QString UpperPrototype = QStringLiteral("UPPER(<X>)|");
    QString UpperHelp = QStringLiteral("Converts a string to upper case letters");
    QString LowerPrototype = QStringLiteral("LOWER(<X>)|");
    QString LowerHelp = QStringLiteral("Converts a string to lower case letters");
    QString PrettyPrototype = QStringLiteral("PRETTY(<X>)|");
    QString PrettyHelp = QStringLiteral("Makes the first character upper case and the rest lower case");
    QString TimePrototype = QStringLiteral("TIME|");
    QString TimeHelp = QStringLiteral("Return current time as a string");
    QString DatePrototype = QStringLiteral("DATE|");
    QString DateHelp = QStringLiteral("Return current date as a string");
    QString CopyPrototype = QStringLiteral("COPY(<X>, <St>,<Len>)|");
    QString CopyHelp = QStringLiteral("Returns a substring of string X");
    QString SumPrototype = QStringLiteral("SUM(<X>)|");
    QString SumHelp = QStringLiteral("Sums the numeric <X>");
    QString CountPrototype = QStringLiteral("COUNT|");
    QString CountHelp = QStringLiteral("Increments for each iteration");
    QString MaxPrototype = QStringLiteral("MAX(<X>)|");
    QString MaxHelp = QStringLiteral("Returns the highest <X>");
    QString MinPrototype = QStringLiteral("MIN(<X>)|");
    QString MinHelp = QStringLiteral("Returns the lowest <X>");
    QString AveragePrototype = QStringLiteral("AVERAGE(<X>)|");
    QString AverageHelp = QStringLiteral("Returns the average of numeric <X>");
    QString TruePrototype = QStringLiteral("TRUE|");
    QString TrueHelp = QStringLiteral("boolean value");
    QString FalsePrototype = QStringLiteral("FALSE|");
    QString FalseHelp = QStringLiteral("boolean value");
    QString IntPrototype = QStringLiteral("INT(<X>)|");
    QString IntHelp = QStringLiteral("Returns the integer part of <X>");
    QString FracPrototype = QStringLiteral("FRAC(<X>)|");
    QString FracHelp = QStringLiteral("Returns the fractional part of <X>");
    QString SqrtPrototype = QStringLiteral("SQRT(<X>)|");
    QString SqrtHelp = QStringLiteral("Returns square root of <X>");
    QString DivPrototype = QStringLiteral("DIV(<X>, <Y>) | ");
    QString DivHelp = QStringLiteral("Integer division of <X> by <Y>");
    QString TypeOfPrototype = QStringLiteral("TYPEOF(<Exp>)|");
    QString TypeOfHelp = QStringLiteral("Returns the data type of <Exp>");
    QString FormatNumericPrototype = QStringLiteral("FORMATNUMERIC(<F>,<N>)|");
    QString FormatNumericHelp = QStringLiteral("Formats numeric <N> using the mask in <F>");

    // Signatures: the category digit, then one letter per argument (N, S, B or V).
    QString IfSignature = QStringLiteral("5BVV");
    QString StrSignature = QStringLiteral("7N");
    QString UpperSignature = QStringLiteral("7S");
    QString LowerSignature = QStringLiteral("7S");
    QString PrettySignature = QStringLiteral("7S");
    // The signature has no argument letters: TIME and DATE take no arguments, and both sit under
    // Categories[1], "Date & time".
    QString TimeSignature = QStringLiteral("1");
    QString DateSignature = QStringLiteral("1");
    // COPY's three letters follow <X>, <St> and <Len> in the prototype's order, under
    // Categories[7], "Other".
    QString CopySignature = QStringLiteral("7SNN");
    QString SumSignature = QStringLiteral("3N");
    // COUNT takes no arguments, so its prototype has no parentheses and its signature is the
    // category digit alone. TRUE and FALSE below are likewise.
    QString CountSignature = QStringLiteral("3");
    QString MaxSignature = QStringLiteral("3V");
    QString MinSignature = QStringLiteral("3V");
    QString AverageSignature = QStringLiteral("3N");
    QString TrueSignature = QStringLiteral("5");
    QString FalseSignature = QStringLiteral("5");
    QString IntSignature = QStringLiteral("2N");
    QString FracSignature = QStringLiteral("2N");
    QString SqrtSignature = QStringLiteral("2N");
    QString DivSignature = QStringLiteral("2NN");
    // The digit 6 files TYPEOF under Categories[6], "Information".
    QString TypeOfSignature = QStringLiteral("6N");
    // Two letters for <F> and <N>, in the prototype's order, under Categories[7], "Other".
    QString FormatNumericSignature = QStringLiteral("7SN");
};
