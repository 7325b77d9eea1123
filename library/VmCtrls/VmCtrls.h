#pragma once

// The printable controls that print text: static labels and memos, data fields, system values,
// expressions and expression memos. They share one text layout (TVmCustomLabel): word wrapping,
// cutting of over-long words, auto-size, printing line by line with band stretching and
// continuation on the next page, and handing every line to the export filter.

#include "Canvas.h"
#include "Vellum.h"
#include "VmExpr.h"
#include "WatchedRef.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace vp {
class DataSet;
class Field;
}  // namespace vp

namespace VmCtrls {
Q_NAMESPACE

enum TBiDiMode { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };
Q_ENUM_NS(TBiDiMode)

// The order is the stored ordinal: never reorder.
enum TVmSysDataType {
    vmsTime,
    vmsDate,
    vmsDateTime,
    vmsPageNumber,
    vmsReportTitle,
    vmsDetailCount,
    vmsDetailNo,
};
Q_ENUM_NS(TVmSysDataType)

// The order is the stored ordinal: never reorder.
enum TVmShapeType {
    vmsRectangle,
    vmsCircle,
    vmsVertLine,
    vmsHorLine,
    vmsTopAndBottom,
    vmsRightAndLeft,
};
Q_ENUM_NS(TVmShapeType)

enum TBrushStyle { bsSolid, bsClear };
Q_ENUM_NS(TBrushStyle)

}  // namespace VmCtrls

using VmCtrls::TBiDiMode;
using VmCtrls::TVmSysDataType;
using VmCtrls::TVmShapeType;
using VmCtrls::TBrushStyle;
using namespace VmCtrls;  // the bd.. and vms.. tags read as plain names, as designs use them

class TVmCustomLabel;

// The handler receives the text about to be printed and may replace it for this print.
using TVmLabelOnPrintEvent = std::function<void(TVmCustomLabel* Sender, QString& Value)>;

// ---------------------------------------------------------------------------------------------
// Text layout and printing
// ---------------------------------------------------------------------------------------------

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

    void SetName(const QString& name) override;
    void SetParent(vp::Control* parent) override;
    void SetAlignment(TAlignment alignment) override;
    void BeginPrinting() override;
    void PrintAt(int x, int y) override;
    void EndPrinting() override;

protected:
    void FontChanged() override;
    void Loaded() override;

    // Prints the laid-out lines into the box (page units), stretching the band when allowed.
    void PrintLinesAt(vp::Canvas& canvas, long double left, long double top, long double width,
                      long double height, long double lineHeight, bool mayGrow);

private:
    void LayOutString(const QString& source);
    void LayOutPiece(const QString& piece);
    void PlaceWord(QString word, QString& buffer, bool& cut);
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

    QString m_caption;
    QString m_printText;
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
    VM_DEFAULT(AlignToBand, "false")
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
    VM_DEFAULT(AlignToBand, "false")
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
    void PrintAt(int x, int y) override;
};

// ---------------------------------------------------------------------------------------------
// Data, system values and expressions
// ---------------------------------------------------------------------------------------------

// The value of one field of a dataset, formatted by the field's kind and an optional mask.
class TVmDBText : public TVmCustomLabel {
    Q_OBJECT
    Q_PROPERTY(VmAlignment::TAlignment Alignment READ Alignment WRITE SetAlignment)
    Q_PROPERTY(bool AlignToBand READ AlignToBand WRITE SetAlignToBand)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    Q_PROPERTY(bool AutoStretch READ AutoStretch WRITE SetAutoStretch)
    Q_PROPERTY(VmCtrls::TBiDiMode BiDiMode READ BiDiMode WRITE SetBiDiMode)
    Q_PROPERTY(bool ParentBiDiMode READ ParentBiDiMode WRITE SetParentBiDiMode)
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)
    Q_PROPERTY(vp::DataSet* DataSet READ DataSet WRITE SetDataSet)
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
    Q_PROPERTY(vp::Font* Font READ Font)
    Q_PROPERTY(QString Mask READ Mask WRITE SetMask)
    Q_PROPERTY(bool ParentFont READ ParentFont WRITE SetParentFont)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
    VM_DEFAULT(AutoSize, "true")
    VM_DEFAULT(AutoStretch, "false")
    VM_DEFAULT(DataSet, "")
    VM_DEFAULT(DataField, "")
    VM_DEFAULT(Mask, "")
    VM_DEFAULT(Transparent, "false")
    VM_DEFAULT(WordWrap, "true")

public:
    explicit TVmDBText(vp::Component* owner);
    ~TVmDBText() override;

    vp::DataSet* DataSet() const { return m_dataSet; }
    void SetDataSet(vp::DataSet* dataSet);
    QString DataField() const { return m_dataField; }
    void SetDataField(const QString& field);
    QString Mask() const { return m_mask; }
    void SetMask(const QString& mask) { m_mask = mask; }

    vp::Field* BoundField() const { return m_boundField; }
    bool MemoMode() const { return m_memoMode; }

    bool IsCaptionBased() const override { return !m_memoMode; }
    bool UseRightToLeftAlignment() const override;
    void BeginPrinting() override;
    void PrintAt(int x, int y) override;
    void EndPrinting() override;

protected:
    void Notification(vp::Component* component, vp::Operation operation) override;

private:
    QString FormattedValue() const;

    vp::WatchedRef<vp::DataSet> m_dataSet{this};
    QString m_dataField;
    QString m_mask;
    vp::Field* m_boundField = nullptr;
    int m_boundIndex = -1;
    bool m_bound = false;
    bool m_memoMode = false;
};

// A system value (time, date, page number, title, record count or number) after a prefix.
class TVmSysData : public TVmCustomLabel {
    Q_OBJECT
    Q_PROPERTY(VmAlignment::TAlignment Alignment READ Alignment WRITE SetAlignment)
    Q_PROPERTY(bool AlignToBand READ AlignToBand WRITE SetAlignToBand)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    Q_PROPERTY(VmCtrls::TBiDiMode BiDiMode READ BiDiMode WRITE SetBiDiMode)
    Q_PROPERTY(bool ParentBiDiMode READ ParentBiDiMode WRITE SetParentBiDiMode)
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)
    Q_PROPERTY(VmCtrls::TVmSysDataType Data READ Data WRITE SetData)
    Q_PROPERTY(vp::Font* Font READ Font)
    Q_PROPERTY(bool ParentFont READ ParentFont WRITE SetParentFont)
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    VM_DEFAULT(AutoSize, "true")
    VM_DEFAULT(Data, "vmsTime")
    VM_DEFAULT(Text, "")
    VM_DEFAULT(Transparent, "false")

public:
    explicit TVmSysData(vp::Component* owner);

    TVmSysDataType Data() const { return m_data; }
    void SetData(TVmSysDataType data);
    QString Text() const { return m_text; }
    void SetText(const QString& text);

    // The value printed after the prefix, as of now.
    QString SystemValue() const;
    static QString DataName(TVmSysDataType data);

    void PrintAt(int x, int y) override;

private:
    void ShowDesignCaption();

    TVmSysDataType m_data = vmsTime;
    QString m_text;
};

// The value of an expression, formatted by a mask; totals over the records of its master.
class TVmExpr : public TVmCustomLabel {
    Q_OBJECT
    Q_PROPERTY(VmAlignment::TAlignment Alignment READ Alignment WRITE SetAlignment)
    Q_PROPERTY(bool AlignToBand READ AlignToBand WRITE SetAlignToBand)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    Q_PROPERTY(bool AutoStretch READ AutoStretch WRITE SetAutoStretch)
    Q_PROPERTY(VmCtrls::TBiDiMode BiDiMode READ BiDiMode WRITE SetBiDiMode)
    Q_PROPERTY(bool ParentBiDiMode READ ParentBiDiMode WRITE SetParentBiDiMode)
    Q_PROPERTY(vp::Font* Font READ Font)
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)
    Q_PROPERTY(vp::Component* Master READ Master WRITE SetMaster)
    Q_PROPERTY(bool ParentFont READ ParentFont WRITE SetParentFont)
    Q_PROPERTY(bool ResetAfterPrint READ ResetAfterPrint WRITE SetResetAfterPrint)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
    Q_PROPERTY(QString Expression READ Expression WRITE SetExpression)
    Q_PROPERTY(QString Mask READ Mask WRITE SetMask)
    VM_DEFAULT(AutoSize, "true")
    VM_DEFAULT(AutoStretch, "false")
    VM_DEFAULT(Master, "")
    VM_DEFAULT(ResetAfterPrint, "false")
    VM_DEFAULT(Transparent, "false")
    VM_DEFAULT(WordWrap, "true")
    VM_DEFAULT(Expression, "")
    VM_DEFAULT(Mask, "")

public:
    explicit TVmExpr(vp::Component* owner);
    ~TVmExpr() override;

    QString Expression() const { return m_expression; }
    void SetExpression(const QString& expression);
    QString Mask() const { return m_mask; }
    void SetMask(const QString& mask);
    vp::Component* Master() const { return m_master; }
    void SetMaster(vp::Component* master);
    bool ResetAfterPrint() const { return m_resetAfterPrint; }
    void SetResetAfterPrint(bool on) { m_resetAfterPrint = on; }
    TVmEvaluator* Evaluator() const { return m_evaluator.get(); }

    void BeginPrinting() override;
    void PrintAt(int x, int y) override;
    void ReportNotify(QObject* sender, int code) override;
    void EndPrinting() override;

protected:
    void Notification(vp::Component* component, vp::Operation operation) override;

private:
    std::unique_ptr<TVmEvaluator> m_evaluator;
    QString m_expression;
    QString m_mask;
    vp::WatchedRef<vp::Component> m_master{this};
    bool m_resetAfterPrint = false;
};

// ---------------------------------------------------------------------------------------------
// Expression memo
// ---------------------------------------------------------------------------------------------

// The evaluator of one part in braces, with where its value goes.
class TMemoEvaluator : public TVmEvaluator {
public:
    int LineIndex = 0;
    // 1-based position in the template line at which the value is inserted.
    int InsertPos = 1;
};

// Finds the parts in braces of a text, evaluates them and merges their values into it.
class TVmMerger {
public:
    TVmMerger();
    ~TVmMerger();
    TVmMerger(const TVmMerger&) = delete;
    TVmMerger& operator=(const TVmMerger&) = delete;

    QStringList SourceLines;
    QStringList TemplateLines;
    QStringList OutputLines;
    bool IsMerged = false;
    bool IsPrepared = false;
    std::vector<std::unique_ptr<TMemoEvaluator>> Parts;
    // Given to every part's evaluator. The merger owns an empty list of its own until one is
    // given; a list given from outside stays its giver's.
    TVmDataSetList* DataSetList = nullptr;

    void ExtractParts();
    void MergeValues();
    QStringList MergedText() const { return IsMerged ? OutputLines : QStringList(); }
    void ReleaseParts();

private:
    TVmDataSetList m_ownList;
};

// Lines of text in which every part in braces is replaced by the value of its expression.
class TVmExprMemo : public TVmCustomLabel {
    Q_OBJECT
    Q_PROPERTY(bool RemoveBlankLines READ RemoveBlankLines WRITE SetRemoveBlankLines)
    Q_PROPERTY(VmAlignment::TAlignment Alignment READ Alignment WRITE SetAlignment)
    Q_PROPERTY(bool AlignToBand READ AlignToBand WRITE SetAlignToBand)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    Q_PROPERTY(bool AutoStretch READ AutoStretch WRITE SetAutoStretch)
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)
    Q_PROPERTY(vp::Font* Font READ Font)
    Q_PROPERTY(QStringList Lines READ Lines WRITE SetLines)
    Q_PROPERTY(bool ParentFont READ ParentFont WRITE SetParentFont)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
    VM_DEFAULT(RemoveBlankLines, "false")
    VM_DEFAULT(AutoSize, "true")
    VM_DEFAULT(AutoStretch, "false")
    VM_DEFAULT(Transparent, "false")
    VM_DEFAULT(WordWrap, "true")

public:
    explicit TVmExprMemo(vp::Component* owner);
    ~TVmExprMemo() override;

    bool RemoveBlankLines() const { return m_removeBlankLines; }
    void SetRemoveBlankLines(bool on) { m_removeBlankLines = on; }
    TVmMerger* Merger() const { return m_merger.get(); }

    bool IsCaptionBased() const override { return false; }
    void BeginPrinting() override;
    void PrintAt(int x, int y) override;
    void EndPrinting() override;

private:
    std::unique_ptr<TVmMerger> m_merger;
    bool m_removeBlankLines = false;
};

// ---------------------------------------------------------------------------------------------
// Shapes and images
// ---------------------------------------------------------------------------------------------

// The published pen of a shape: colour, width in device pixels, style.
class TVmPen : public vp::Persistent {
    Q_OBJECT
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(VmEngine::TPenStyle Style READ Style WRITE SetStyle)
    VM_DEFAULT(Color, "#000000")
    VM_DEFAULT(Width, "1")
    VM_DEFAULT(Style, "psSolid")

public:
    explicit TVmPen(vp::Control* owner) : vp::Persistent(owner), m_owner(owner) {}
    QColor Color() const { return m_pen.color; }
    void SetColor(const QColor& color);
    int Width() const { return m_pen.width; }
    void SetWidth(int width);
    TPenStyle Style() const { return TPenStyle(int(m_pen.style)); }
    void SetStyle(TPenStyle style);
    const vp::Pen& Value() const { return m_pen; }

private:
    vp::Control* m_owner;
    vp::Pen m_pen;
};

// The published brush of a shape: colour and style.
class TVmBrush : public vp::Persistent {
    Q_OBJECT
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)
    Q_PROPERTY(VmCtrls::TBrushStyle Style READ Style WRITE SetStyle)
    VM_DEFAULT(Color, "#ffffff")
    VM_DEFAULT(Style, "bsSolid")

public:
    explicit TVmBrush(vp::Control* owner) : vp::Persistent(owner), m_owner(owner) {}
    QColor Color() const { return m_brush.color; }
    void SetColor(const QColor& color);
    TBrushStyle Style() const { return TBrushStyle(int(m_brush.style)); }
    void SetStyle(TBrushStyle style);
    const vp::Brush& Value() const { return m_brush; }

private:
    vp::Control* m_owner;
    vp::Brush m_brush;
};

// A rectangle, an ellipse or lines inside the printable's box.
class TVmShape : public TVmPrintable {
    Q_OBJECT
    Q_PROPERTY(TVmBrush* Brush READ Brush)
    Q_PROPERTY(TVmPen* Pen READ Pen)
    Q_PROPERTY(VmCtrls::TVmShapeType Shape READ Shape WRITE SetShape)
    VM_DEFAULT(Shape, "vmsRectangle")

public:
    explicit TVmShape(vp::Component* owner);

    TVmBrush* Brush() const { return m_brush; }
    // Copies the values of `brush`.
    void SetBrush(const TVmBrush& brush) { m_brush->Assign(brush); }
    TVmPen* Pen() const { return m_pen; }
    void SetPen(const TVmPen& pen) { m_pen->Assign(pen); }
    TVmShapeType Shape() const { return m_shape; }
    void SetShape(TVmShapeType shape);

    void PrintAt(int x, int y) override;

private:
    TVmBrush* m_brush;
    TVmPen* m_pen;
    TVmShapeType m_shape = vmsRectangle;
};

// The picture held in a graphic (blob) field, stretched to the box or at its natural size.
class TVmDBImage : public TVmPrintable {
    Q_OBJECT
    Q_PROPERTY(bool Center READ Center WRITE SetCenter)
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
    Q_PROPERTY(vp::DataSet* DataSet READ DataSet WRITE SetDataSet)
    Q_PROPERTY(bool Stretch READ Stretch WRITE SetStretch)
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)
    VM_DEFAULT(Center, "true")
    VM_DEFAULT(DataField, "")
    VM_DEFAULT(DataSet, "")
    VM_DEFAULT(Stretch, "false")
    VM_DEFAULT(Color, "#ffffff")

public:
    explicit TVmDBImage(vp::Component* owner);
    ~TVmDBImage() override;

    bool Center() const { return m_center; }
    void SetCenter(bool on);
    QString DataField() const { return m_dataField; }
    void SetDataField(const QString& field) { m_dataField = field; }
    vp::DataSet* DataSet() const { return m_dataSet; }
    void SetDataSet(vp::DataSet* dataSet);
    bool Stretch() const { return m_stretch; }
    void SetStretch(bool on);
    QColor Color() const { return ControlColor(); }
    void SetColor(const QColor& color) { SetControlColor(color); }

    void BeginPrinting() override;
    void PrintAt(int x, int y) override;
    void EndPrinting() override;

protected:
    void Notification(vp::Component* component, vp::Operation operation) override;

private:
    // The bound field as of now: a dataset that makes its own fields replaces them when it
    // reopens with other columns.
    vp::Field* CurrentField();

    vp::WatchedRef<vp::DataSet> m_dataSet{this};
    vp::Field* m_field = nullptr;
    int m_fieldIndex = -1;
    bool m_bound = false;
    QString m_dataField;
    bool m_center = true;
    bool m_stretch = false;
};
