#pragma once

// Labels and memos. Every printable that prints text is a label: one text layout (word
// wrapping, cutting of over-long words, auto-size), printed line by line with band stretching
// and continuation on the next page, every line handed to the export.

#include "library/VmCtrls/VmCtrlsTypes.h"
#include "library/Vellum/Vellum.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <QVariant>

class TVmCustomLabel : public TVmPrintable {
    Q_OBJECT
    // Font.Size in points: applied after the rest of a stored form, so that it wins over any
    // pixel height stored for the font.
    Q_PROPERTY(int FontSize READ ReadFontSize WRITE WriteFontSize)

public:
    explicit TVmCustomLabel(vp::Component* owner);
    ~TVmCustomLabel() override;

    QString Caption() const { return m_caption; }
    // Sets the caption and the text to print, and lays it out.
    void SetCaption(const QString& caption);
    QString PrintText() const { return m_printText; }
    void SetPrintText(const QString& text) { m_printText = text; }
    QStringList Lines() const { return m_lines; }
    void SetLines(const QStringList& lines);
    const QStringList& LaidOutLines() const { return m_laidOutLines; }
    int NextLine = 0;

    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool on);
    bool AutoStretch() const { return m_autoStretch; }
    void SetAutoStretch(bool on);
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool on);
    QColor Color() const { return ControlColor(); }
    void SetColor(const QColor& color);
    vp::Font* Font() const { return ControlFont(); }
    bool ParentFont() const { return ParentFontFlag(); }
    void SetParentFont(bool on) { SetParentFontFlag(on); }
    TBiDiMode BiDiMode() const { return m_biDiMode; }
    void SetBiDiMode(TBiDiMode mode);
    bool ParentBiDiMode() const { return m_parentBiDiMode; }
    void SetParentBiDiMode(bool on);

    TVmLabelOnPrintEvent OnPrint;

    bool LayoutValid() const { return m_layoutValid; }
    void InvalidateLayout() { m_layoutValid = false; }
    bool SizingSelf() const { return m_sizingSelf; }

    virtual bool IsCaptionBased() const { return true; }
    virtual void LayOutText();
    // Whether left and right alignment swap; whether the text reads right to left.
    virtual bool UseRightToLeftAlignment() const;
    virtual bool UseRightToLeftReading() const;

    int ReadFontSize() const;
    void WriteFontSize(int size);

    // Width of `text` in the label's font, in the pixels its box is measured in.
    int MeasureText(const QString& text) const;
    // Height of one line in the same pixels.
    int SingleLineHeight() const;

    // The lines the design surface shows for a box `boxWidth` pixels wide at `zoom`, laid out as
    // the label would be there; the label's own layout is left as it is. An empty memo shows
    // its name.
    QStringList DesignLines(int zoom, int boxWidth) const;
    // The label's font at the zoom, its lines, and the base's look around them.
    void PaintDesignLook(vp::Canvas& canvas, const TVmDesignView& view) const override;

    void SetName(const QString& name) override;
    void SetParent(vp::Control* parent) override;
    void SetAlignment(TAlignment alignment) override;
    void BeginPrinting() override;
    void PrintAt(const TVmPrintContext& context, int x, int y) override;
    void EndPrinting() override;

protected:
    void FontChanged() override;
    void Loaded() override;

    // The number or date the text of this print shows, handed to the export with the text when
    // the text is one line and OnPrint left it as it was; null for a plain text. Data
    // controls set it before each print.
    void SetExportValue(const QVariant& value) { m_exportValue = value; }

    // Prints the laid-out lines into the box (page units), stretching the band when allowed.
    void PrintLinesAt(const TVmPrintContext& context, long double left, long double top,
                      long double width, long double height, long double lineHeight,
                      bool mayGrow);

private:
    void LayOutString(const QString& source);
    void AutoSizeToLines();
    void EnsureOneLine(bool force);
    // The box of the layout in pixels: design bounds at the report's zoom, or during a run the
    // size object at zoom 100 on the reference context's 96 pixels per inch.
    bool RunLayout() const;
    int BoxWidth() const;
    int BoxHeight() const;
    int LayoutZoom() const;
    void SetBoxLeftWidth(TAlignment alignment, int width);
    void SetBoxHeight(int height);
    long double LineHeight() const;
    TAlignment EffectiveAlignment() const;

    // PrintLinesAt's steps. Where the lines go, in page units: inside the frame's lines.
    struct TextBox {
        long double left, top, width, height, lineHeight;
    };
    // Lets OnPrint replace the text for this print; whether it did.
    bool TakeOnPrintText(long double& height, long double& lineHeight);
    void FillBox(const TVmPrintContext& context, long double left, long double top,
                 long double width, long double height) const;
    // Prints from NextLine on while lines fit, growing the band by `grown`; how many printed.
    qsizetype PrintLines(const TVmPrintContext& context, const TextBox& box, bool mayGrow,
                         long double& grown);

    // The box the text is laid out in during a run, in page units: auto-size changes it for
    // each print, while the size object keeps the design's.
    struct RunBox {
        long double left = 0, width = 0, height = 0;
    };
    RunBox m_runBox;
    QString m_caption;
    QString m_printText;
    QVariant m_exportValue;
    QStringList m_lines;
    QStringList m_laidOutLines;
    bool m_autoSize = true;
    bool m_autoStretch = false;
    bool m_wordWrap = true;
    bool m_layoutValid = false;
    bool m_sizingSelf = false;
    TBiDiMode m_biDiMode = bdLeftToRight;
    bool m_parentBiDiMode = true;
    int m_storedFontSize = 0;
};

// A static caption.
class TVmLabel : public TVmCustomLabel {
    Q_OBJECT
    Q_PROPERTY(VmAlignment::TAlignment Alignment READ Alignment WRITE SetAlignment)
    Q_PROPERTY(bool AlignToBand READ AlignToBand WRITE SetAlignToBand)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    Q_PROPERTY(bool AutoStretch READ AutoStretch WRITE SetAutoStretch)
    Q_PROPERTY(VmCtrls::TBiDiMode BiDiMode READ BiDiMode WRITE SetBiDiMode)
    Q_PROPERTY(bool ParentBiDiMode READ ParentBiDiMode WRITE SetParentBiDiMode)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)
    Q_PROPERTY(vp::Font* Font READ Font)
    Q_PROPERTY(bool ParentFont READ ParentFont WRITE SetParentFont)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
    VM_DEFAULT(Alignment, "taLeftJustify")
    VM_DEFAULT(AlignToBand, "false")
    VM_DEFAULT(BiDiMode, "bdLeftToRight")
    VM_DEFAULT(AutoSize, "true")
    VM_DEFAULT(AutoStretch, "false")
    VM_DEFAULT(ParentBiDiMode, "true")
    VM_DEFAULT(Color, "#ffffff")
    VM_DEFAULT(ParentFont, "true")
    VM_DEFAULT(Transparent, "false")
    VM_DEFAULT(WordWrap, "true")

public:
    explicit TVmLabel(vp::Component* owner);
};

// Static lines of text; the caption is only the name shown on the design surface.
class TVmMemo : public TVmCustomLabel {
    Q_OBJECT
    Q_PROPERTY(VmAlignment::TAlignment Alignment READ Alignment WRITE SetAlignment)
    Q_PROPERTY(bool AlignToBand READ AlignToBand WRITE SetAlignToBand)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    Q_PROPERTY(bool AutoStretch READ AutoStretch WRITE SetAutoStretch)
    Q_PROPERTY(VmCtrls::TBiDiMode BiDiMode READ BiDiMode WRITE SetBiDiMode)
    Q_PROPERTY(bool ParentBiDiMode READ ParentBiDiMode WRITE SetParentBiDiMode)
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)
    Q_PROPERTY(vp::Font* Font READ Font)
    Q_PROPERTY(QStringList Lines READ Lines WRITE SetLines)
    Q_PROPERTY(bool ParentFont READ ParentFont WRITE SetParentFont)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
    VM_DEFAULT(Alignment, "taLeftJustify")
    VM_DEFAULT(AlignToBand, "false")
    VM_DEFAULT(BiDiMode, "bdLeftToRight")
    VM_DEFAULT(AutoSize, "true")
    VM_DEFAULT(AutoStretch, "false")
    VM_DEFAULT(ParentBiDiMode, "true")
    VM_DEFAULT(Color, "#ffffff")
    VM_DEFAULT(ParentFont, "true")
    VM_DEFAULT(Transparent, "false")
    VM_DEFAULT(WordWrap, "true")

public:
    explicit TVmMemo(vp::Component* owner);
    bool IsCaptionBased() const override { return false; }
    void PrintAt(const TVmPrintContext& context, int x, int y) override;
};
