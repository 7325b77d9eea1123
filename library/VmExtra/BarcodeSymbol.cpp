#include "library/VmExtra/VmBarcodeSymbol.h"

#include "library/Vm3Const/Vm3Const.h"

#include <zint.h>

#include <QRegularExpression>

#include <memory>
#include <new>

namespace {

constexpr qsizetype kLongestData = 64 * 1024;

struct SymbolDeleter {
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};

int ZintSymbology(TVmBarcodeType type)
{
    switch (type) {
    case bcCode128:
        return BARCODE_CODE128;
    case bcEAN13:
        return BARCODE_EANX;
    case bcUPCA:
        return BARCODE_UPCA;
    case bcCode39:
        return BARCODE_CODE39;
    case bcQRCode:
        return BARCODE_QRCODE;
    case bcDataMatrix:
        return BARCODE_DATAMATRIX;
    }
    return BARCODE_CODE128;
}

bool AllDigits(const QString& data)
{
    for (QChar c : data)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// Refuses what the encoder would quietly change instead of encoding: it pads short EAN and UPC
// numbers with zeros (or makes EAN-8 and add-on symbols of them) and upper-cases Code 39.
QString Precheck(TVmBarcodeType type, const QString& data)
{
    const VmCtrlsTexts& texts = Vm3Const().ctrls;
    switch (type) {
    case bcEAN13:
        if (!AllDigits(data) || (data.size() != 12 && data.size() != 13))
            return texts.BarcodeDigits.arg(VmBarcodeTypeName(type)).arg(12).arg(13);
        break;
    case bcUPCA:
        if (!AllDigits(data) || (data.size() != 11 && data.size() != 12))
            return texts.BarcodeDigits.arg(VmBarcodeTypeName(type)).arg(11).arg(12);
        break;
    case bcCode39: {
        static const QRegularExpression set(QStringLiteral("^[0-9A-Z .$/+%-]*$"));
        if (!set.match(data).hasMatch())
            return texts.BarcodeCode39Set;
        break;
    }
    default:
        break;
    }
    return QString();
}

// The encoder's own reason, without its message number ("Error 275: ").
QString ZintReason(const char* text)
{
    QString reason = QString::fromUtf8(text);
    static const QRegularExpression number(QStringLiteral("^(Error|Warning) \\d+: "));
    reason.remove(number);
    return reason;
}

void SetQuietZones(TVmBarcodeType type, VmBarcodeSymbol& symbol)
{
    // In modules, as the symbologies' standards ask.
    switch (type) {
    case bcCode128:
    case bcCode39:
        symbol.QuietLeft = symbol.QuietRight = 10;
        break;
    case bcEAN13:
        symbol.QuietLeft = 11;
        symbol.QuietRight = 7;
        break;
    case bcUPCA:
        symbol.QuietLeft = symbol.QuietRight = 9;
        break;
    case bcQRCode:
        symbol.QuietLeft = symbol.QuietRight = symbol.QuietTop = symbol.QuietBottom = 4;
        break;
    case bcDataMatrix:
        symbol.QuietLeft = symbol.QuietRight = symbol.QuietTop = symbol.QuietBottom = 1;
        break;
    }
}

}  // namespace

QString VmBarcodeTypeName(TVmBarcodeType type)
{
    const VmCtrlsTexts& texts = Vm3Const().ctrls;
    switch (type) {
    case bcCode128:
        return texts.BarcodeCode128;
    case bcEAN13:
        return texts.BarcodeEAN13;
    case bcUPCA:
        return texts.BarcodeUPCA;
    case bcCode39:
        return texts.BarcodeCode39;
    case bcQRCode:
        return texts.BarcodeQRCode;
    case bcDataMatrix:
        return texts.BarcodeDataMatrix;
    }
    return QString();
}

VmBarcodeEncoding VmEncodeBarcode(TVmBarcodeType type, const QString& data, TVmQRErrorLevel level)
{
    VmBarcodeEncoding result;
    const QString invalid = Vm3Const().ctrls.BarcodeInvalid;
    if (const QString reason = Precheck(type, data); !reason.isEmpty()) {
        result.Error = invalid.arg(VmBarcodeTypeName(type), reason);
        return result;
    }
    const QByteArray bytes = data.toUtf8();
    // Far beyond what any of these symbologies holds: refused before the encoder copies it.
    if (bytes.size() > kLongestData) {
        result.Error = invalid.arg(VmBarcodeTypeName(type), Vm3Const().ctrls.BarcodeTooLong);
        return result;
    }
    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol)
        throw std::bad_alloc();
    symbol->symbology = ZintSymbology(type);
    symbol->input_mode = UNICODE_MODE;
    if (type == bcQRCode)
        symbol->option_1 = int(level) + 1;
    if (type == bcDataMatrix)
        symbol->option_3 = DM_SQUARE;
    // The encoder refuses what it cannot hold (too long, characters outside the symbology)
    // with a reason; an empty text is refused the same way.
    const int status = ZBarcode_Encode(symbol.get(),
                                       reinterpret_cast<const unsigned char*>(bytes.constData()),
                                       int(bytes.size()));
    if (status >= ZINT_ERROR) {
        result.Error = invalid.arg(VmBarcodeTypeName(type), ZintReason(symbol->errtxt));
        return result;
    }
    VmBarcodeSymbol out;
    out.Rows = symbol->rows;
    out.Columns = symbol->width;
    out.Linear = type != bcQRCode && type != bcDataMatrix;
    out.Modules.resize(size_t(out.Rows) * size_t(out.Columns));
    // The encoder packs eight modules into a byte, the first in the lowest bit.
    for (int row = 0; row < out.Rows; ++row)
        for (int column = 0; column < out.Columns; ++column)
            out.Modules[size_t(row) * size_t(out.Columns) + size_t(column)] =
                (symbol->encoded_data[row][column >> 3] >> (column & 7)) & 1;
    if (out.Linear)
        out.HumanText = QString::fromUtf8(reinterpret_cast<const char*>(symbol->text));
    SetQuietZones(type, out);
    result.Symbol = std::move(out);
    return result;
}
