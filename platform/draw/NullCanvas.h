#pragma once

#include "platform/draw/Canvas.h"
#include "platform/core/LengthUnits.h"

namespace vp {

// A canvas that measures like the others and draws nothing: export runs lay pages out
// without drawing them.
class NullCanvas : public Canvas {
public:
    explicit NullCanvas(double dpi = units::StandardDpi) : m_dpi(dpi) {}
    void LineTo(int x, int y) override { m_penPos = QPoint(x, y); }
    void Rectangle(int, int, int, int) override {}
    void Ellipse(int, int, int, int) override {}
    void FillRect(const QRect&) override {}
    int TextWidth(const QString& text) override;
    int TextHeight(const QString& text) override;
    void ExtTextOut(int, int, const QString&, const QRect* = nullptr) override {}
    void TextRect(const QRect&, int, int, const QString&) override {}
    void IntersectClipRect(const QRect&) override {}
    void RemoveClip() override {}
    void StretchDraw(const QRect&, const Picture&) override {}
    int DeviceCaps(DeviceCap cap) const override;

private:
    double m_dpi;
};

}  // namespace vp
