#pragma once

// The text form of a stored design, as a tree: blocks `object Name: TClass` ... `end` holding
// `Property = value` lines and nested blocks. Parsing knows nothing of classes or properties;
// binding the tree to components is DesignBinding.h.

#include <QByteArray>
#include <QString>

#include <stdexcept>
#include <vector>

namespace vp::design {

// A design that cannot be read: names the file, the line (from 1; 0 when the fault is not
// tied to one) and what was wrong. what() gives "file:line: message".
class DesignError : public std::runtime_error {
public:
    DesignError(QString file, int line, QString message);
    const QString& File() const { return m_file; }
    int Line() const { return m_line; }
    const QString& Message() const { return m_message; }

private:
    QString m_file;
    int m_line;
    QString m_message;
};

struct Assignment;

// One value as written. Integers keep how they were written (decimal or $hex) so a design
// reads back as it was saved.
struct Value {
    enum class Kind {
        Integer,     // 42, -7, $00E0E0E0
        Float,       // 127.0, -1.5e3
        String,      // 'text', 'it''s', #13#10, 'a' + 'b'
        Identifier,  // True, rbDetail, qryOrders, nil
        Set,         // [FirstPageHeader, LastPageFooter]: identifiers
        List,        // (1.0 2.0) or ('a' 'b'): numbers or strings
        Items,       // <item Name = 'x' end item ... end>: a collection
    };
    Kind kind = Kind::Integer;
    int line = 0;
    qint64 integer = 0;
    bool hex = false;  // integer written as $hex
    double number = 0;
    QString text;                             // String, Identifier
    std::vector<Value> elements;              // Set, List
    std::vector<std::vector<Assignment>> items;  // Items: each item's assignments

    static Value Int(qint64 v, bool hex = false);
    static Value Real(double v);
    static Value Str(QString v);
    static Value Ident(QString v);
    static Value SetOf(std::vector<Value> identifiers);
    static Value ListOf(std::vector<Value> values);
    static Value ItemsOf(std::vector<std::vector<Assignment>> items);
};

struct Assignment {
    QString name;  // "Caption", "Font.Name", "Page.Values"
    Value value;
    int line = 0;
};

struct Object {
    QString name;
    QString className;
    int line = 0;
    std::vector<Assignment> properties;
    std::vector<Object> children;
};

// Bounds that keep a hostile design from taking unbounded time or memory.
struct Limits {
    qsizetype maxBytes = 16 * 1024 * 1024;
    int maxDepth = 32;          // nested blocks and collections
    // Blocks in the whole design. The library's own work grows faster than the number of its
    // components (bands arrange against each other), so this bound keeps the worst design to
    // seconds; real designs hold hundreds.
    int maxObjects = 5000;
    int maxElements = 100000;   // elements of one list, set or collection
    int maxStringChars = 1 << 20;  // characters of one string value
    int maxNameChars = 255;     // identifiers and property paths
};

// Parses a whole design (one top block). `fileName` only names the file in errors.
Object Parse(const QByteArray& text, const QString& fileName, const Limits& limits = {});

// The text of `root`: two blanks of indentation per level, strings quoted with control and
// non-ASCII characters as #nnn, lists one element per line. Parse(Print(x)) gives x back and
// Print(Parse(Print(x))) the same bytes.
QByteArray Print(const Object& root);

// The stored form of a floating-point number: the shortest text that reads back to the same
// double, always with a decimal point ("127.0", "44.979166666666664").
QString FloatText(double value);

}  // namespace vp::design
