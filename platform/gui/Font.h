#pragma once

#include "platform/core/Persistent.h"

#include <QColor>
#include <QFlags>
#include <QString>

namespace vp {

enum class FontStyle { Bold = 0x1, Italic = 0x2, Underline = 0x4, StrikeOut = 0x8 };
Q_DECLARE_FLAGS(FontStyles, FontStyle)

// What a canvas needs of a font: a plain value, copied when selected.
struct FontSpec {
    QString name = QStringLiteral("Arial");
    double size = 10.0;  // points; negative sizes are taken by their absolute value
    FontStyles style;
    QColor color = Qt::black;
    int charset = 1;  // DEFAULT_CHARSET, kept for metafile fidelity
    bool operator==(const FontSpec&) const = default;
};

// The published font of a control: name, size in points, style set, colour.
class Font : public Persistent {
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(double Size READ Size WRITE SetSize)
    Q_PROPERTY(int Style READ StyleBits WRITE SetStyleBits)
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)
    VM_DEFAULT(Name, "Arial")
    VM_DEFAULT(Size, "10")
    VM_DEFAULT(Style, "0")
    VM_DEFAULT(Color, "#000000")

public:
    explicit Font(QObject* parent = nullptr) : Persistent(parent) {}

    const FontSpec& Spec() const { return m_spec; }
    void SetSpec(const FontSpec& spec);

    QString Name() const { return m_spec.name; }
    void SetName(const QString& name);
    double Size() const { return m_spec.size; }
    void SetSize(double size);
    FontStyles Style() const { return m_spec.style; }
    void SetStyle(FontStyles style);
    int StyleBits() const { return int(m_spec.style); }
    void SetStyleBits(int bits) { SetStyle(FontStyles(bits)); }
    QColor Color() const { return m_spec.color; }
    void SetColor(const QColor& color);

    void Assign(const Persistent& source) override;

signals:
    void Changed();

private:
    void Change(const FontSpec& spec);
    FontSpec m_spec;
};

}  // namespace vp

Q_DECLARE_OPERATORS_FOR_FLAGS(vp::FontStyles)
