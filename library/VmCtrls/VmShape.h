#pragma once

// Shapes: rectangles, ellipses and lines, with their pen and brush.

#include "platform/draw/Canvas.h"
#include "library/VmCtrls/VmCtrlsTypes.h"
#include "library/Vellum/Vellum.h"

#include <QColor>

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

    void PrintAt(const TVmPrintContext& context, int x, int y) override;
    // The base's look, then the shape in its pen and brush across the box.
    void PaintDesignLook(vp::Canvas& canvas, const TVmDesignView& view) const override;

private:
    TVmBrush* m_brush;
    TVmPen* m_pen;
    TVmShapeType m_shape = vmsRectangle;
};
