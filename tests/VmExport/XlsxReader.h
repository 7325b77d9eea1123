#pragma once

// Reads an XLSX file back for the tests, independently of the writer: the zip is opened by
// `unzip`, the worksheet, style and workbook XML by Qt's stream reader. Enough of the format to
// see what a spreadsheet would show: each cell's kind, value, number format and font.

#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include <map>
#include <ostream>
#include <vector>

// Readable failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

struct XlsxCell {
    QString kind;   // "n" number, "s"/"inlineStr"/"str" text
    QString value;  // the number as written, or the text
    QString format; // number format code; empty for the general format
    bool bold = false, italic = false, underline = false;
    QString color;  // font colour as ARGB hex, empty for the default
};

struct XlsxSheet {
    QString name;
    std::map<QString, XlsxCell> cells;  // by reference, "B3"
    std::vector<double> columnWidths;   // in character units, by column from A
    int rows = 0;                       // highest row number with a cell
};

class XlsxBook {
public:
    // Empty sheets and an error text when the file cannot be read.
    explicit XlsxBook(const QString& path) : m_path(path) { Read(); }

    QString error;
    std::vector<XlsxSheet> sheets;

private:
    QByteArray Member(const QString& name)
    {
        QProcess unzip;
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), m_path, name});
        if (!unzip.waitForFinished(60000) || unzip.exitCode() != 0) {
            unzip.kill();
            error += QStringLiteral("cannot read %1; ").arg(name);
            return {};
        }
        return unzip.readAllStandardOutput();
    }

    static QString Attr(const QXmlStreamReader& xml, const char* name)
    {
        return xml.attributes().value(QLatin1String(name)).toString();
    }

    void Read()
    {
        QStringList shared;
        {
            QXmlStreamReader xml(Member(QStringLiteral("xl/sharedStrings.xml")));
            error.clear();  // constant-memory workbooks have no shared strings
            QString current;
            bool inItem = false;
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isStartElement() && xml.name() == u"si") {
                    inItem = true;
                    current.clear();
                } else if (xml.isStartElement() && xml.name() == u"t" && inItem) {
                    current += xml.readElementText();
                } else if (xml.isEndElement() && xml.name() == u"si") {
                    shared << current;
                    inItem = false;
                }
            }
        }
        // Styles: number formats by id, fonts, and the cell formats that join them.
        struct Font {
            bool bold = false, italic = false, underline = false;
            QString color;
        };
        // The format's built-in codes, which a file does not list.
        QMap<int, QString> numberFormats{{1, QStringLiteral("0")},       {2, QStringLiteral("0.00")},
                                         {3, QStringLiteral("#,##0")},   {4, QStringLiteral("#,##0.00")},
                                         {9, QStringLiteral("0%")},      {10, QStringLiteral("0.00%")},
                                         {14, QStringLiteral("m/d/yy")}, {21, QStringLiteral("h:mm:ss")},
                                         {49, QStringLiteral("@")}};
        std::vector<Font> fonts;
        std::vector<std::pair<int, int>> cellFormats;  // number format id, font id
        {
            QXmlStreamReader xml(Member(QStringLiteral("xl/styles.xml")));
            QString section;
            while (!xml.atEnd()) {
                xml.readNext();
                if (!xml.isStartElement())
                    continue;
                const auto name = xml.name();
                if (name == u"fonts" || name == u"fills" || name == u"borders" || name == u"cellXfs" ||
                    name == u"cellStyleXfs" || name == u"cellStyles" || name == u"dxfs")
                    section = name.toString();
                else if (name == u"numFmt")
                    numberFormats[Attr(xml, "numFmtId").toInt()] = Attr(xml, "formatCode");
                else if (name == u"font" && section == u"fonts")
                    fonts.emplace_back();
                else if (name == u"b" && section == u"fonts")
                    fonts.back().bold = true;
                else if (name == u"i" && section == u"fonts")
                    fonts.back().italic = true;
                else if (name == u"u" && section == u"fonts")
                    fonts.back().underline = true;
                else if (name == u"color" && section == u"fonts")
                    fonts.back().color = Attr(xml, "rgb");
                else if (name == u"xf" && section == u"cellXfs")
                    cellFormats.emplace_back(Attr(xml, "numFmtId").toInt(), Attr(xml, "fontId").toInt());
            }
        }
        QStringList names;
        {
            QXmlStreamReader xml(Member(QStringLiteral("xl/workbook.xml")));
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isStartElement() && xml.name() == u"sheet")
                    names << Attr(xml, "name");
            }
        }
        for (int i = 0; i < names.size(); ++i) {
            XlsxSheet sheet;
            sheet.name = names[i];
            QXmlStreamReader xml(Member(QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1)));
            QString ref;
            XlsxCell cell;
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isStartElement() && xml.name() == u"col") {
                    const int min = Attr(xml, "min").toInt(), max = Attr(xml, "max").toInt();
                    for (int c = min; c <= max; ++c) {
                        if (int(sheet.columnWidths.size()) < c)
                            sheet.columnWidths.resize(size_t(c), 0);
                        sheet.columnWidths[size_t(c - 1)] = Attr(xml, "width").toDouble();
                    }
                } else if (xml.isStartElement() && xml.name() == u"c") {
                    ref = Attr(xml, "r");
                    cell = XlsxCell{};
                    cell.kind = Attr(xml, "t").isEmpty() ? QStringLiteral("n") : Attr(xml, "t");
                    const int style = Attr(xml, "s").toInt();
                    if (style > 0 && style < int(cellFormats.size())) {
                        const auto [numberFormat, font] = cellFormats[size_t(style)];
                        cell.format = numberFormats.value(numberFormat);
                        if (font >= 0 && font < int(fonts.size())) {
                            cell.bold = fonts[size_t(font)].bold;
                            cell.italic = fonts[size_t(font)].italic;
                            cell.underline = fonts[size_t(font)].underline;
                            cell.color = fonts[size_t(font)].color;
                        }
                    }
                } else if (xml.isStartElement() && (xml.name() == u"v" || xml.name() == u"t")) {
                    cell.value += xml.readElementText();
                } else if (xml.isEndElement() && xml.name() == u"c") {
                    if (cell.kind == u"s")
                        cell.value = shared.value(cell.value.toInt());
                    sheet.cells[ref] = cell;
                    QString digits = ref;
                    digits.remove(QRegularExpression(QStringLiteral("[A-Z]")));
                    sheet.rows = std::max(sheet.rows, digits.toInt());
                }
            }
            sheets.push_back(std::move(sheet));
        }
    }

    QString m_path;
};
