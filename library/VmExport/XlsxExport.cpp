#include "library/VmExport/VmXLSXWorkbookFilter.h"
#include "library/VmExport/VmExport_p.h"

#include "library/Vm3Const/Vm3Const.h"
#include "platform/core/Errors.h"
#include "platform/core/Locale.h"

#include <xlsxwriter.h>

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

// Written by the filter components on the user-interface thread, read when a filter is made.
std::atomic<bool> g_sheetPerPage{false};

// The longest text a cell holds.
constexpr qsizetype kMaxCellText = 32767;
// Excel counts days from 1899-12-30 (day 60 is its 29 February 1900, which never was: serial
// numbers are right from 1 March 1900 on, and earlier dates are written as their text).
const QDate kSerialOrigin(1899, 12, 30);
const QDate kFirstSerialDate(1900, 3, 1);
constexpr double kMsecsPerDay = 86400000.0;

// The number format that shows a value as its printed text shows it: "1,234.50" gives
// "#,##0.00", "$ 12.0" gives "\"$ \"0.0". None (the general format) for a plain whole number and
// for a text the value does not show plainly (an exponent, digits in words).
QString NumberFormatLike(const QString& text)
{
    const vp::LocaleSettings& locale = vp::CurrentLocale();
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text.at(i).isDigit()) {
            if (first < 0)
                first = i;
            last = i;
        }
    if (first < 0)
        return QString();
    QString prefix = text.left(first);
    const QString suffix = text.mid(last + 1);
    if (prefix.endsWith(u'-'))
        prefix.chop(1);  // the sign is the value's own
    if (prefix.endsWith(locale.decimalSeparator))
        return QString();  // ".5": not worth a format of its own
    bool grouped = false;
    int decimals = -1;
    for (qsizetype i = first; i <= last; ++i) {
        const QChar c = text.at(i);
        if (c.isDigit()) {
            if (decimals >= 0)
                ++decimals;
        } else if (c == locale.decimalSeparator && decimals < 0) {
            decimals = 0;
        } else if (c == locale.thousandSeparator && decimals < 0) {
            grouped = true;
        } else {
            return QString();
        }
    }
    if (prefix.contains(u'"') || suffix.contains(u'"'))
        return QString();
    if (!grouped && decimals <= 0 && prefix.isEmpty() && suffix.isEmpty())
        return QString();
    QString format = grouped ? QStringLiteral("#,##0") : QStringLiteral("0");
    if (decimals > 0)
        format += QLatin1Char('.') + QString(decimals, u'0');
    const QString quote = QStringLiteral("\"");
    if (!prefix.isEmpty())
        format.prepend(quote + prefix + quote);
    if (!suffix.isEmpty())
        format.append(quote + suffix + quote);
    return format;
}

// Characters a worksheet name cannot hold are left out; at most 31 characters.
QString SheetName(QString name)
{
    static const QString forbidden = QStringLiteral("[]:*?/\\");
    name.removeIf([](QChar c) { return forbidden.contains(c) || c.unicode() < 32; });
    while (name.startsWith(u'\''))
        name.remove(0, 1);
    name.truncate(LXW_SHEETNAME_MAX);
    while (name.endsWith(u'\''))
        name.chop(1);
    return name;
}

QString LxwReason(lxw_error error)
{
    return QString::fromUtf8(lxw_strerror(error));
}

}  // namespace

bool VmXlsxSheetPerPage()
{
    return g_sheetPerPage.load(std::memory_order_relaxed);
}

void SetVmXlsxSheetPerPage(bool on)
{
    g_sheetPerPage.store(on, std::memory_order_relaxed);
}

TVmXLSXWorkbookFilter::TVmXLSXWorkbookFilter(const QString& fileName)
    : TVmAbstractExportFilter(fileName), m_sheetPerPage(VmXlsxSheetPerPage()), m_rowsPerSheet(LXW_ROW_MAX)
{
}

TVmXLSXWorkbookFilter::~TVmXLSXWorkbookFilter()
{
    DropWorkbook();
}

QString TVmXLSXWorkbookFilter::FilterDescription() const
{
    return Vm3Const().export_.XlsxDescription;
}

QString TVmXLSXWorkbookFilter::FilterExtension() const
{
    return QStringLiteral("xlsx");
}

QString TVmXLSXWorkbookFilter::FilterName() const
{
    return Vm3Const().export_.XlsxName;
}

void TVmXLSXWorkbookFilter::SetRowsPerSheet(int rows)
{
    m_rowsPerSheet = std::clamp(rows, 1, int(LXW_ROW_MAX));
}

void TVmXLSXWorkbookFilter::DropWorkbook()
{
    if (m_book) {
        // Closing is the only way to free it; what it writes goes with the work folder.
        workbook_close(m_book);
        m_book = nullptr;
    }
    m_sheet = nullptr;
    m_formats.clear();
    m_work.reset();
}

void TVmXLSXWorkbookFilter::BeginExport(int pageWidth, int pageLength, const vp::FontSpec& font)
{
    m_sheets = 0;
    m_nextRow = 0;
    m_widthsSet = 0;
    m_page = 0;
    TVmAbstractExportFilter::BeginExport(pageWidth, pageLength, font);
}

void TVmXLSXWorkbookFilter::CreateStream(const QString& fileName)
{
    DropWorkbook();
    // The target is opened first, so that a path that cannot be written fails before the run.
    m_file = VmCreateExportFile(fileName);
    // The workbook is assembled in a private folder (with the rows that constant-memory mode
    // keeps on disk) and copied to the target when the export ends well.
    m_work = std::make_unique<QTemporaryDir>();
    if (!m_work->isValid())
        throw vp::EFileError(Vm3Const().export_.CannotCreate.arg(fileName, m_work->errorString()));
    m_bookPath = m_work->filePath(QStringLiteral("book.xlsx"));
    const QByteArray bookPath = QFile::encodeName(m_bookPath);
    QByteArray workPath = QFile::encodeName(m_work->path());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = workPath.data();
    options.use_zip64 = LXW_TRUE;
    m_book = workbook_new_opt(bookPath.constData(), &options);
    if (!m_book)
        throw vp::EFileError(Vm3Const().export_.CannotCreate.arg(fileName, LxwReason(LXW_ERROR_MEMORY_MALLOC_FAILED)));
}

void TVmXLSXWorkbookFilter::CloseStream()
{
    if (!m_book)
        return;
    // A workbook needs a worksheet, an empty report too.
    if (m_sheets == 0)
        NewSheet(false);
    lxw_workbook* book = std::exchange(m_book, nullptr);
    m_sheet = nullptr;
    m_formats.clear();
    std::unique_ptr<TVmExportFile> file = std::move(m_file);
    errno = 0;
    if (const lxw_error error = workbook_close(book); error != LXW_NO_ERROR) {
        // The zip writer's own words say only that the system refused; its reason is in errno.
        const int code = errno;
        QString reason = LxwReason(error);
        if (error == LXW_ERROR_ZIP_FILE_OPERATION && code != 0)
            reason = Vm3Const().export_.XlsxSystemReason.arg(reason, QString::fromLocal8Bit(std::strerror(code)));
        throw vp::EFileError(Vm3Const().export_.CannotWrite.arg(TargetFile(), reason));
    }
    if (const QString fault = VmWorkbookFault(m_bookPath); !fault.isEmpty())
        throw vp::EFileError(Vm3Const().export_.CannotWrite.arg(TargetFile(), fault));
    QFile assembled(m_bookPath);
    if (!assembled.open(QIODevice::ReadOnly))
        throw vp::EFileError(Vm3Const().export_.CannotWrite.arg(TargetFile(), assembled.errorString()));
    QByteArray block;
    while (!(block = assembled.read(1 << 20)).isEmpty())
        VmWriteExport(*file->Device(), block, TargetFile());
    if (assembled.error() != QFileDevice::NoError)
        throw vp::EFileError(Vm3Const().export_.CannotWrite.arg(TargetFile(), assembled.errorString()));
    assembled.close();
    m_work.reset();
    file->Commit();
}

void TVmXLSXWorkbookFilter::AbandonExport()
{
    DropWorkbook();
    m_file.reset();
    TVmAbstractExportFilter::AbandonExport();
}

void TVmXLSXWorkbookFilter::OpenPage()
{
    ++m_page;
    TVmAbstractExportFilter::OpenPage();
}

void TVmXLSXWorkbookFilter::NewSheet(bool continued)
{
    ++m_sheets;
    m_part = continued ? m_part + 1 : 1;
    const VmExportTexts& texts = Vm3Const().export_;
    QString name = m_sheetPerPage ? texts.XlsxPageSheet.arg(m_page) : texts.XlsxReportSheet;
    if (m_part > 1)
        name = texts.XlsxMoreSheet.arg(name).arg(m_part);
    name = SheetName(name);
    const QByteArray utf8 = name.toUtf8();
    // An unusable name (an application's text can be anything) falls back to Sheet1, Sheet2, ...
    const bool usable = !name.isEmpty() && workbook_validate_sheet_name(m_book, utf8.constData()) == LXW_NO_ERROR;
    m_sheet = workbook_add_worksheet(m_book, usable ? utf8.constData() : nullptr);
    if (!m_sheet)
        throw vp::EFileError(Vm3Const().export_.CannotWrite.arg(TargetFile(), LxwReason(LXW_ERROR_MEMORY_MALLOC_FAILED)));
    m_nextRow = 0;
    m_widthsSet = 0;
}

lxw_format* TVmXLSXWorkbookFilter::Format(const Style& style)
{
    if (style == Style{})
        return nullptr;
    auto found = m_formats.find(style);
    if (found != m_formats.end())
        return found->second;
    lxw_format* format = workbook_add_format(m_book);
    if (style.bold)
        format_set_bold(format);
    if (style.italic)
        format_set_italic(format);
    if (style.underline)
        format_set_underline(format, LXW_UNDERLINE_SINGLE);
    if (style.strikeOut)
        format_set_font_strikeout(format);
    if (style.rgb != 0)
        format_set_font_color(format, style.rgb);
    if (!style.numberFormat.isEmpty())
        format_set_num_format(format, style.numberFormat.toUtf8().constData());
    m_formats.emplace(style, format);
    return format;
}

void TVmXLSXWorkbookFilter::SetColumnWidths()
{
    // From each column's position to the next one's (the last one to the page's edge), in the
    // 96-dpi pixels a spreadsheet measures columns in.
    const int columns = std::min(ColumnTotal(), int(LXW_COL_MAX));
    for (int column = m_widthsSet + 1; column <= columns; ++column) {
        const long double from = ColumnPosition(column);
        const long double to = column < ColumnTotal() ? ColumnPosition(column + 1) : PageWidth();
        const long double pixels = std::clamp((to - from) * 96 / 254, 8.0L, 1500.0L);
        worksheet_set_column_pixels(m_sheet, lxw_col_t(column - 1), lxw_col_t(column - 1),
                                    uint32_t(std::lround(double(pixels))), nullptr);
    }
    m_widthsSet = std::max(m_widthsSet, columns);
}

void TVmXLSXWorkbookFilter::WriteCell(int row, int column, const Cell& cell)
{
    Style style;
    if (cell.Font) {
        style.bold = cell.Font->style.testFlag(vp::FontStyle::Bold);
        style.italic = cell.Font->style.testFlag(vp::FontStyle::Italic);
        style.underline = cell.Font->style.testFlag(vp::FontStyle::Underline);
        style.strikeOut = cell.Font->style.testFlag(vp::FontStyle::StrikeOut);
        style.rgb = cell.Font->color.rgb() & 0xFFFFFFu;
    }
    const lxw_row_t r = lxw_row_t(row);
    const lxw_col_t c = lxw_col_t(column);
    const QVariant& value = cell.Value;
    double number = 0;
    bool isNumber = false;
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        break;
    case QMetaType::QDate:
        if (value.toDate() >= kFirstSerialDate) {
            number = double(kSerialOrigin.daysTo(value.toDate()));
            style.numberFormat = QStringLiteral("yyyy-mm-dd");
            isNumber = true;
        }
        break;
    case QMetaType::QTime:
        number = value.toTime().msecsSinceStartOfDay() / kMsecsPerDay;
        style.numberFormat = QStringLiteral("hh:mm:ss");
        isNumber = true;
        break;
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        if (dt.date() >= kFirstSerialDate) {
            number = double(kSerialOrigin.daysTo(dt.date())) + dt.time().msecsSinceStartOfDay() / kMsecsPerDay;
            style.numberFormat = QStringLiteral("yyyy-mm-dd hh:mm:ss");
            isNumber = true;
        }
        break;
    }
    default:
        number = value.toDouble();
        isNumber = std::isfinite(number);
        if (isNumber)
            style.numberFormat = NumberFormatLike(cell.Text);
        break;
    }
    if (isNumber) {
        worksheet_write_number(m_sheet, r, c, number, Format(style));
        return;
    }
    const QByteArray text = cell.Text.left(kMaxCellText).toUtf8();
    worksheet_write_string(m_sheet, r, c, text.constData(), Format(style));
}

void TVmXLSXWorkbookFilter::StorePage()
{
    // The page start before the first page brings no page.
    if (m_page == 0 || !m_book)
        return;
    if (m_sheets == 0 || m_sheetPerPage)
        NewSheet(false);
    const int columns = std::min(ColumnTotal(), int(LXW_COL_MAX));
    SetColumnWidths();
    for (int line = 1; line <= LineTotal(); ++line) {
        if (m_nextRow >= m_rowsPerSheet) {
            NewSheet(true);
            SetColumnWidths();
        }
        for (int column = 1; column <= columns; ++column) {
            const Cell cell = CellAt(line, column);
            if (!cell.Text.isEmpty())
                WriteCell(m_nextRow, column - 1, cell);
        }
        ++m_nextRow;
    }
}
