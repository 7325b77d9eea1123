#include "library/VmCtrls/VmCtrls.h"

#include "platform/draw/Canvas.h"
#include "library/VmPrntr/VmExportFilter.h"
#include "platform/draw/NullCanvas.h"
#include "platform/core/Rounding.h"
#include "library/VmPrntr/VmPrntr.h"
#include "platform/core/LengthUnits.h"

#include <QGuiApplication>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// The reference context measures at 96 pixels per inch; page units are tenths of a millimetre.
constexpr long double ReferenceDpi = vp::units::StandardDpi;
constexpr long double UnitsPerInch = vp::units::TenthsMMPerInch;

int NativeToReference(long double native)
{
    return int(vp::RoundHalfEven(native * ReferenceDpi / UnitsPerInch));
}

long double ReferenceToNative(long double pixels)
{
    return pixels * UnitsPerInch / ReferenceDpi;
}

// A word keeps its trailing break character.
bool IsBreak(QChar c)
{
    return c == u' ' || c == u'-' || c == u'\r';
}

// The longest prefix of `word` that `fits`, cut only between whole characters (a surrogate
// pair stays together). A prefix is never narrower than a shorter one, so bisection finds the
// cut a character-by-character walk would, with a logarithmic number of measurements. The empty
// prefix is taken to fit and the whole word is known not to.
template <class Fits>
qsizetype LongestFittingPrefix(const QString& word, Fits fits)
{
    std::vector<qsizetype> cuts;
    cuts.reserve(size_t(word.size()) + 1);
    for (qsizetype i = 0; i <= word.size(); ++i)
        if (i == 0 || i == word.size() ||
            !(word.at(i - 1).isHighSurrogate() && word.at(i).isLowSurrogate()))
            cuts.push_back(i);
    size_t lo = 0;
    size_t hi = cuts.size() - 1;
    while (hi - lo > 1) {
        const size_t mid = lo + (hi - lo) / 2;
        if (fits(word.left(cuts[mid])))
            lo = mid;
        else
            hi = mid;
    }
    return cuts[lo];
}

TAlignment Swapped(TAlignment a)
{
    if (a == taLeftJustify)
        return taRightJustify;
    if (a == taRightJustify)
        return taLeftJustify;
    return a;
}

// Cuts a source string into laid-out lines within `width` pixels, as `measure` measures: the
// line breaking of the layout, shared by the label's own layout and the design surface's
// (which shows the label at another zoom without touching it).
struct LineBreaker {
    int width;
    bool autoSize;
    bool wordWrap;
    std::function<int(const QString&)> measure;
    QStringList& lines;

    void String(const QString& source)
    {
        QString text = source;
        text.remove(QChar(10));
        if (!text.contains(QChar(13))) {
            Piece(text);
            return;
        }
        const QStringList pieces = text.split(QChar(13));
        for (const QString& piece : pieces)
            Piece(piece);
    }

    void Piece(const QString& piece)
    {
        QString buffer;
        bool cut = false;
        if (autoSize) {
            buffer = piece;
        } else {
            qsizetype start = 0;
            while (start < piece.size() && !cut) {
                qsizetype end = start;
                while (end < piece.size() && !IsBreak(piece.at(end)))
                    ++end;
                if (end < piece.size())
                    ++end;  // the break character stays with its word
                Word(piece.mid(start, end - start), buffer, cut);
                start = end;
            }
        }
        if (!cut)
            lines.append(buffer);
    }

    void Word(QString word, QString& buffer, bool& cut)
    {
        const int w = width;
        if (measure(buffer + word) <= w) {
            buffer += word;
            return;
        }
        if (buffer.isEmpty()) {
            // The word alone is too wide: keep what fits, lose the rest.
            buffer = word.left(LongestFittingPrefix(
                word, [&](const QString& prefix) { return measure(prefix) < w; }));
            lines.append(buffer);
            buffer.clear();
            word.clear();
        } else {
            lines.append(buffer);
            buffer.clear();
            if (measure(word) > w) {
                if (w == 0)
                    word.clear();
                else
                    word.truncate(LongestFittingPrefix(
                        word, [&](const QString& prefix) { return measure(prefix) <= w; }));
                lines.append(word);
                word.clear();
            }
        }
        if (!wordWrap) {
            word.clear();
            cut = true;
        }
        buffer += word;
    }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// TVmCustomLabel
// ---------------------------------------------------------------------------------------------

TVmCustomLabel::TVmCustomLabel(vp::Component* owner) : TVmPrintable(owner) {}

TVmCustomLabel::~TVmCustomLabel() = default;

void TVmCustomLabel::SetCaption(const QString& caption)
{
    m_caption = caption;
    m_printText = caption;
    m_layoutValid = false;
    LayOutText();
    Invalidate();
}

void TVmCustomLabel::SetLines(const QStringList& lines)
{
    m_lines = lines;
    m_layoutValid = false;
    Invalidate();
}

void TVmCustomLabel::SetAutoSize(bool on)
{
    m_autoSize = on;
    m_layoutValid = false;
    LayOutText();
    Invalidate();
}

void TVmCustomLabel::SetAutoStretch(bool on)
{
    m_autoStretch = on;
    Invalidate();
}

void TVmCustomLabel::SetWordWrap(bool on)
{
    m_wordWrap = on;
    Invalidate();
}

void TVmCustomLabel::SetColor(const QColor& color)
{
    SetControlColor(color);
    Invalidate();
}

void TVmCustomLabel::SetBiDiMode(TBiDiMode mode)
{
    m_biDiMode = mode;
    m_parentBiDiMode = false;
    Invalidate();
}

void TVmCustomLabel::SetParentBiDiMode(bool on)
{
    m_parentBiDiMode = on;
    // Bands and reports read left to right: following them means left to right.
    if (on)
        m_biDiMode = bdLeftToRight;
    Invalidate();
}

bool TVmCustomLabel::UseRightToLeftAlignment() const
{
    return m_biDiMode == bdRightToLeft;
}

bool TVmCustomLabel::UseRightToLeftReading() const
{
    return m_biDiMode != bdLeftToRight;
}

TAlignment TVmCustomLabel::EffectiveAlignment() const
{
    return UseRightToLeftAlignment() ? Swapped(Alignment()) : Alignment();
}

int TVmCustomLabel::ReadFontSize() const
{
    return int(vp::RoundHalfEven(Font()->Size()));
}

void TVmCustomLabel::WriteFontSize(int size)
{
    m_storedFontSize = size;
    if (!IsLoading() && size > 0)
        Font()->SetSize(size);
}

void TVmCustomLabel::Loaded()
{
    TVmPrintable::Loaded();
    // The stored size is whole points: a fractional size that rounds to it was stored
    // exactly with the font and is kept.
    if (m_storedFontSize > 0 && vp::RoundHalfEven(Font()->Size()) != m_storedFontSize) {
        // Still part of reading the stored form: the label keeps the bounds it was stored with.
        SetState(vp::ComponentStateFlag::Loading, true);
        Font()->SetSize(m_storedFontSize);
        SetState(vp::ComponentStateFlag::Loading, false);
    }
}

void TVmCustomLabel::FontChanged()
{
    TVmPrintable::FontChanged();
    m_layoutValid = false;
    LayOutText();
}

void TVmCustomLabel::SetName(const QString& name)
{
    // A label shows its name until given a caption, also one read without a caption (a label's
    // stored form always holds its caption, an empty one too, so a cleared caption stays so).
    if (m_caption.isEmpty() || m_caption == Name())
        SetCaption(name);
    TVmPrintable::SetName(name);
}

void TVmCustomLabel::SetParent(vp::Control* parent)
{
    TVmPrintable::SetParent(parent);
    LayOutText();
}

void TVmCustomLabel::SetAlignment(TAlignment alignment)
{
    TVmPrintable::SetAlignment(alignment);
}

// ---------------------------------------------------------------------------------------------
// Measuring

// During a run the text is laid out at zoom 100 on the reference context, against the size
// object's box: the layout then does not depend on the zoom the report was designed at.
bool TVmCustomLabel::RunLayout() const
{
    return PrintActive() && OwnerReport();
}

int TVmCustomLabel::LayoutZoom() const
{
    return RunLayout() ? 100 : Zoom();
}

int TVmCustomLabel::BoxWidth() const
{
    if (RunLayout())
        return NativeToReference(m_runBox.width);
    return Width();
}

int TVmCustomLabel::BoxHeight() const
{
    if (RunLayout())
        return NativeToReference(m_runBox.height);
    return Height();
}

void TVmCustomLabel::SetBoxLeftWidth(TAlignment alignment, int width)
{
    m_sizingSelf = true;
    if (RunLayout()) {
        // In page units, exactly: a label printed for every record must not creep by the
        // rounding of each print.
        const long double newWidth = ReferenceToNative(width);
        if (alignment == taRightJustify)
            m_runBox.left += m_runBox.width - newWidth;
        else if (alignment == taCenter)
            m_runBox.left += (m_runBox.width - newWidth) / 2;
        m_runBox.width = newWidth;
    } else {
        int shift = 0;
        if (alignment == taRightJustify)
            shift = Width() - width;
        else if (alignment == taCenter)
            shift = (Width() - width) / 2;
        // Through the size object, value by value: setting whole bounds would take the
        // other values back from their rounded pixels and move the label.
        Size()->SwitchToPixels();
        if (shift != 0)
            Size()->SetLeft(Size()->Left() + shift);
        Size()->SetWidth(width);
        Size()->RestoreUnits();
    }
    m_sizingSelf = false;
}

void TVmCustomLabel::SetBoxHeight(int height)
{
    m_sizingSelf = true;
    if (RunLayout())
        m_runBox.height = ReferenceToNative(height);
    else {
        Size()->SwitchToPixels();
        Size()->SetHeight(height);
        Size()->RestoreUnits();
    }
    m_sizingSelf = false;
}

int TVmCustomLabel::MeasureText(const QString& text) const
{
    if (TCustomVellum* report = OwnerReport())
        return vp::MulDiv(report->ReferenceTextWidth(Font()->Spec(), text), LayoutZoom(), 100);
    if (!qGuiApp)
        return 0;
    vp::NullCanvas canvas;
    canvas.SetFont(Font()->Spec());
    return canvas.TextWidth(text);
}

int TVmCustomLabel::SingleLineHeight() const
{
    TCustomVellum* report = OwnerReport();
    if (!report)
        return 0;
    return report->ReferenceTextHeight(Font()->Spec(), QStringLiteral("W")) * LayoutZoom() / 100;
}

// ---------------------------------------------------------------------------------------------
// Layout

void TVmCustomLabel::LayOutText()
{
    if (!Parent()) {
        m_layoutValid = true;
        return;
    }
    m_laidOutLines.clear();
    // A stored label keeps the bounds it was stored with: sizing itself to its text while they
    // are read would make the result depend on the order the properties come in.
    const bool inReport = OwnerReport() != nullptr && !IsLoading();
    if (IsCaptionBased()) {
        LayOutString(m_printText);
        if (inReport && !m_sizingSelf)
            EnsureOneLine(false);
    } else if (!m_lines.isEmpty()) {
        if (m_autoSize)
            m_laidOutLines = m_lines;
        else
            for (const QString& line : m_lines)
                LayOutString(line);
    } else if (IsDesigning()) {
        LayOutString(m_printText);
        if (inReport && !m_sizingSelf)
            EnsureOneLine(false);
    }
    if (m_autoSize && !m_sizingSelf && inReport)
        AutoSizeToLines();
    m_layoutValid = true;
}

void TVmCustomLabel::EnsureOneLine(bool force)
{
    const int h = SingleLineHeight() + 1;
    if (force || BoxHeight() < h)
        SetBoxHeight(h);
}

void TVmCustomLabel::LayOutString(const QString& source)
{
    LineBreaker{BoxWidth(), m_autoSize, m_wordWrap, [this](const QString& t) { return MeasureText(t); },
                m_laidOutLines}
        .String(source);
}

void TVmCustomLabel::AutoSizeToLines()
{
    int w = 0;
    for (const QString& line : std::as_const(m_laidOutLines))
        w = std::max(w, MeasureText(line));
    if (Frame()->DrawLeft())
        w += Frame()->Width();
    if (Frame()->DrawRight())
        w += Frame()->Width();
    SetBoxLeftWidth(EffectiveAlignment(), w);
    EnsureOneLine(m_laidOutLines.isEmpty() && IsDesigning());
}

// ---------------------------------------------------------------------------------------------
// Design surface

QStringList TVmCustomLabel::DesignLines(int zoom, int boxWidth) const
{
    const vp::FontSpec font = Font()->Spec();
    TCustomVellum* report = OwnerReport();
    auto measure = [report, font, zoom](const QString& text) {
        if (report)
            return vp::MulDiv(report->ReferenceTextWidth(font, text), zoom, 100);
        if (!qGuiApp)
            return 0;
        vp::NullCanvas canvas;
        canvas.SetFont(font);
        return vp::MulDiv(canvas.TextWidth(text), zoom, 100);
    };
    QStringList lines;
    LineBreaker breaker{boxWidth, m_autoSize, m_wordWrap, measure, lines};
    if (!IsCaptionBased() && !m_lines.isEmpty()) {
        if (m_autoSize)
            return m_lines;
        for (const QString& line : m_lines)
            breaker.String(line);
    } else {
        breaker.String(m_printText);
    }
    return lines;
}

void TVmCustomLabel::PaintDesignLook(vp::Canvas& canvas, const TVmDesignView& view) const
{
    if (PrintActive())
        return;
    vp::FontSpec font = Font()->Spec();
    const long double zoomed = vp::RoundHalfEvenFloat((long double)font.size * view.zoom / 100);
    if (zoomed != font.size)
        font.size = double(zoomed);
    canvas.SetFont(font);
    PaintDesignBox(canvas, view);
    if (!Transparent()) {
        canvas.SetBrush(vp::Brush{Color(), vp::BrushStyle::Solid});
        canvas.FillRect(view.Client());
    }
    const int lineHeight = canvas.TextHeight(QStringLiteral("W"));
    // Inside the frame's lines, which keep their width in points at the zoom.
    const int inset = int(vp::RoundHalfEven(
        view.zoom * (Frame()->Width() / (long double)vp::units::PointsPerInch * view.dpi) / 100));
    const int top = Frame()->DrawTop() && Frame()->Width() > 0 ? inset : 0;
    const int left = Frame()->DrawLeft() ? inset : 0;
    unsigned align = vp::TA_TOP | (UseRightToLeftReading() ? vp::TA_RTLREADING : 0u);
    int x = left;
    switch (EffectiveAlignment()) {
    case taRightJustify:
        align |= vp::TA_RIGHT;
        x = left + view.width;
        break;
    case taCenter:
        align |= vp::TA_CENTER;
        x = left + view.width / 2;
        break;
    default:
        break;
    }
    canvas.SetTextAlign(align);
    canvas.SetTransparentBackground(true);
    const QStringList lines = DesignLines(view.zoom, view.width);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const long long y = i * (long long)lineHeight + top;
        if (y >= view.height)
            break;  // the rest lies below the box
        if (!lines.at(i).isEmpty())
            canvas.TextRect(view.Client(), view.origin.x() + x, view.origin.y() + int(y), lines.at(i));
    }
    canvas.SetTextAlign(vp::TA_LEFT | vp::TA_TOP);
    // The frame after the fill, unlike the base's order, so that an opaque label shows it.
    DrawDesignFrame(canvas, view);
    DrawCornerMarks(canvas, view);
}

// ---------------------------------------------------------------------------------------------
// Printing

void TVmCustomLabel::BeginPrinting()
{
    m_runBox = {Size()->NativeLeft(), Size()->NativeWidth(), Size()->NativeHeight()};
    TVmPrintable::BeginPrinting();
    SetCaption(Caption());
}

void TVmCustomLabel::EndPrinting()
{
    TVmPrintable::EndPrinting();
}

long double TVmCustomLabel::LineHeight() const
{
    TCustomVellum* report = OwnerReport();
    if (!report)
        return 0;
    return ReferenceToNative(report->ReferenceTextHeight(Font()->Spec(), QStringLiteral("W")));
}

void TVmCustomLabel::PrintAt(const TVmPrintContext& context, int x, int y)
{
    if (!IsPrintEnabled())
        return;
    if (vp::Canvas* canvas = context.Canvas())
        canvas->SetFont(Font()->Spec());
    PrintLinesAt(context, m_runBox.left + x, Size()->NativeTop() + y, m_runBox.width,
                 m_runBox.height, LineHeight(), m_autoStretch);
}

bool TVmCustomLabel::TakeOnPrintText(long double& height, long double& lineHeight)
{
    if (m_printText.isEmpty() || !OnPrint)
        return false;
    QString value = m_printText;
    OnPrint(this, value);
    // The handler may have changed the label's font.
    height = m_runBox.height;
    lineHeight = LineHeight();
    if (value == m_printText)
        return false;
    m_printText = value;
    // The handler's text shows something else than the value.
    m_exportValue = QVariant();
    LayOutText();
    return true;
}

void TVmCustomLabel::FillBox(const TVmPrintContext& context, long double left, long double top,
                             long double width, long double height) const
{
    vp::Canvas* canvas = context.Canvas();
    if (!canvas || Transparent())
        return;
    canvas->SetPen(vp::Pen{Color(), 0, vp::PenStyle::Solid});
    canvas->SetBrush(vp::Brush{Color(), vp::BrushStyle::Solid});
    canvas->FillRect(context.DeviceRect(left, top, width, height));
}

qsizetype TVmCustomLabel::PrintLines(const TVmPrintContext& context, const TextBox& box,
                                     bool mayGrow, long double& grown)
{
    const TAlignment alignment = EffectiveAlignment();
    long double x = box.left;
    if (alignment == taRightJustify)
        x += box.width;
    else if (alignment == taCenter)
        x += box.width / 2;
    if (vp::Canvas* canvas = context.Canvas()) {
        unsigned align = vp::TA_TOP | (UseRightToLeftReading() ? vp::TA_RTLREADING : 0u);
        align |= alignment == taRightJustify ? vp::TA_RIGHT
                 : alignment == taCenter     ? vp::TA_CENTER
                                             : vp::TA_LEFT;
        // The background, when there is one, is the filled box: the text's own cells must not
        // paint over what lies under a transparent label in the brush the last printable left.
        canvas->SetTransparentBackground(true);
        canvas->SetTextAlign(align);
        canvas->SetFont(Font()->Spec());
    }

    bool hasGrown = false;
    long double bottom = box.top + box.height + 1;
    long double y = box.top;
    // A line that does not fit below the box grows the band by a line when it may.
    auto fits = [&]() {
        if (y + box.lineHeight <= bottom)
            return true;
        if (!mayGrow || !context.CanGrowBy(box.lineHeight))
            return false;
        const long double before = grown;
        context.GrowBy(box.lineHeight, grown, hasGrown);
        bottom = box.top + box.height + 1 + grown;
        if (grown > before)
            FillBox(context, box.left, box.top + box.height + before, box.width, grown - before);
        return true;
    };
    const qsizetype count = m_laidOutLines.size();
    // A value stands for the whole text: a wrapped one has no single line that shows it.
    const QVariant value = count == 1 ? m_exportValue : QVariant();
    qsizetype printed = 0;
    while (NextLine < count && fits()) {
        context.Text(x, y, Font()->Spec(), Color(), alignment, m_laidOutLines.at(NextLine), value);
        y += box.lineHeight;
        ++NextLine;
        ++printed;
    }
    return printed;
}

void TVmCustomLabel::PrintLinesAt(const TVmPrintContext& context, long double left,
                                  long double top, long double width, long double height,
                                  long double lineHeight, bool mayGrow)
{
    // Auto-size may move the box (a right-justified or centred label keeps its right edge or
    // its centre): background, frame and text all follow it.
    const long double leftBefore = m_runBox.left;
    const QString savedText = m_printText;
    const bool replaced = TakeOnPrintText(height, lineHeight);
    LayOutText();
    width = m_runBox.width;
    left += m_runBox.left - leftBefore;

    FillBox(context, left, top, width, height);

    TextBox box{left, top, width, height, lineHeight};
    TVmFrame* frame = Frame();
    if (frame->HasLines() && frame->Width() > 0) {
        const long double inset = vp::RoundHalfEven(
            (long double)frame->Width() / vp::units::PointsPerInch * vp::units::TenthsMMPerInch);
        if (frame->DrawTop())
            box.top += inset;
        if (frame->DrawLeft())
            box.left += inset;
    }

    if (PrintComplete)
        NextLine = 0;
    long double grown = 0;
    const qsizetype printed = PrintLines(context, box, mayGrow, grown);
    PrintComplete = NextLine >= m_laidOutLines.size() || !m_autoStretch;
    PrintAdvanced = printed > 0;

    if (vp::Canvas* canvas = context.Canvas())
        canvas->RemoveClip();
    if (replaced) {
        m_printText = savedText;
        m_layoutValid = false;
    }
    if (frame->HasLines())
        context.DrawFrame(*frame, box.left, box.top, width, m_runBox.height + grown);
}

// ---------------------------------------------------------------------------------------------
// TVmLabel, TVmMemo
// ---------------------------------------------------------------------------------------------

TVmLabel::TVmLabel(vp::Component* owner) : TVmCustomLabel(owner) {}

TVmMemo::TVmMemo(vp::Component* owner) : TVmCustomLabel(owner) {}

void TVmMemo::PrintAt(const TVmPrintContext& context, int x, int y)
{
    SetCaption(QString());
    TVmCustomLabel::PrintAt(context, x, y);
    SetCaption(Name());
}
