#pragma once

// Barcodes and two-dimensional codes drawn as vector rectangles.

#include "library/VmExtra/VmBarcodeSymbol.h"
#include "library/Vellum/Vellum.h"

#include <QColor>
#include <QString>

// What every barcode printable shares: the symbology, its geometry and how it is drawn. The
// symbol is drawn as filled rectangles on the canvas (no picture), so it stays sharp at every
// zoom and on paper.
//
// Geometry: one module is ModuleSize page units (0.1 mm), rounded to whole pixels of the output
// device (at least one), so that every bar of the same width prints the same width; the quiet
// zones the symbology asks for are left light around the symbol when QuietZones is set. The
// symbol sits at the top of the box, placed left, centred or right by Alignment. A linear code's
// bars run the height of the box (the width, turned by 90 or 270 degrees), less one line of
// text when ShowText is set; the human-readable text is printed upright and centred below the
// symbol whatever the rotation. Two-dimensional codes print no text.
//
// Data the symbology cannot encode, or a symbol larger than the box, prints a short error text
// in the box instead of a symbol (in red, in the printable's font), and LastError holds it:
// never a different code than the data asks for. No data prints nothing.
class TVmCustomBarcode : public TVmPrintable {
    Q_OBJECT
    Q_PROPERTY(VmAlignment::TAlignment Alignment READ Alignment WRITE SetAlignment)
    Q_PROPERTY(bool AlignToBand READ AlignToBand WRITE SetAlignToBand)
    Q_PROPERTY(VmExtra::TVmBarcodeType BarcodeType READ BarcodeType WRITE SetBarcodeType)
    Q_PROPERTY(double ModuleSize READ ModuleSize WRITE SetModuleSize)
    Q_PROPERTY(bool QuietZones READ QuietZones WRITE SetQuietZones)
    Q_PROPERTY(VmExtra::TVmBarcodeRotation Rotation READ Rotation WRITE SetRotation)
    Q_PROPERTY(bool ShowText READ ShowText WRITE SetShowText)
    Q_PROPERTY(VmExtra::TVmQRErrorLevel ErrorLevel READ ErrorLevel WRITE SetErrorLevel)
    Q_PROPERTY(QColor BarColor READ BarColor WRITE SetBarColor)
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_PROPERTY(vp::Font* Font READ Font)
    Q_PROPERTY(bool ParentFont READ ParentFont WRITE SetParentFont)
    VM_DEFAULT(Alignment, "taLeftJustify")
    VM_DEFAULT(AlignToBand, "false")
    VM_DEFAULT(BarcodeType, "bcCode128")
    VM_DEFAULT(ModuleSize, "3")
    VM_DEFAULT(QuietZones, "true")
    VM_DEFAULT(Rotation, "br0")
    VM_DEFAULT(ShowText, "true")
    VM_DEFAULT(ErrorLevel, "qrMedium")
    VM_DEFAULT(BarColor, "#000000")
    VM_DEFAULT(Color, "#ffffff")
    VM_DEFAULT(Transparent, "false")
    VM_DEFAULT(ParentFont, "true")

public:
    explicit TVmCustomBarcode(vp::Component* owner);
    ~TVmCustomBarcode() override;

    TVmBarcodeType BarcodeType() const { return m_type; }
    void SetBarcodeType(TVmBarcodeType type);
    // Page units (0.1 mm) per module; values below 0.1 are taken as 0.1.
    double ModuleSize() const { return m_moduleSize; }
    void SetModuleSize(double size);
    bool QuietZones() const { return m_quietZones; }
    void SetQuietZones(bool on);
    TVmBarcodeRotation Rotation() const { return m_rotation; }
    void SetRotation(TVmBarcodeRotation rotation);
    bool ShowText() const { return m_showText; }
    void SetShowText(bool on);
    // QR Code only.
    TVmQRErrorLevel ErrorLevel() const { return m_errorLevel; }
    void SetErrorLevel(TVmQRErrorLevel level);
    QColor BarColor() const { return m_barColor; }
    void SetBarColor(const QColor& color);
    QColor Color() const { return ControlColor(); }
    void SetColor(const QColor& color) { SetControlColor(color); }
    vp::Font* Font() const { return ControlFont(); }
    bool ParentFont() const { return ParentFontFlag(); }
    void SetParentFont(bool on) { SetParentFontFlag(on); }

    // Why the last print drew no symbol; empty after a symbol was drawn.
    QString LastError() const { return m_lastError; }
    // The encoding of `data` with the current settings (the last one is kept for the next
    // print of the same data).
    const VmBarcodeEncoding& Encode(const QString& data) const;

    void PrintAt(const TVmPrintContext& context, int x, int y) override;
    // The base's look with the symbol as it will print, when the design knows its data.
    void PaintDesignLook(vp::Canvas& canvas, const TVmDesignView& view) const override;

protected:
    // The text to encode for this print.
    virtual QString PrintData() = 0;
    // The text to show on the design surface; empty when only a run knows it.
    virtual QString DesignData() const { return QString(); }

private:
    // Draws the symbol into `box` (device pixels) with `scaleX`, `scaleY` device pixels per page
    // unit; why it could not, or empty.
    QString DrawSymbol(vp::Canvas& canvas, long double scaleX, long double scaleY,
                       const VmBarcodeSymbol& symbol, const QRect& box) const;
    void DrawError(vp::Canvas& canvas, const QRect& box, const QString& error) const;
    void ForgetEncoding();

    TVmBarcodeType m_type = bcCode128;
    double m_moduleSize = 3;
    bool m_quietZones = true;
    TVmBarcodeRotation m_rotation = br0;
    bool m_showText = true;
    TVmQRErrorLevel m_errorLevel = qrMedium;
    QColor m_barColor = Qt::black;
    QString m_lastError;
    mutable QString m_encodedData;
    mutable bool m_encoded = false;
    mutable VmBarcodeEncoding m_encoding;
};

// A barcode of a fixed text.
class TVmBarcode : public TVmCustomBarcode {
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    VM_DEFAULT(Text, "")

public:
    explicit TVmBarcode(vp::Component* owner);

    QString Text() const { return m_text; }
    void SetText(const QString& text);

protected:
    QString PrintData() override { return m_text; }
    QString DesignData() const override { return m_text; }

private:
    QString m_text;
};
