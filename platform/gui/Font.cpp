/*
 * Every setter copies the current spec, changes one field and passes the copy to Change, which
 * stores it and emits Changed only when it differs. Setting an equal value therefore sends no
 * signal, and Assign copies another Font's spec the same way.
 */
#include "platform/gui/Font.h"

namespace vp {

void Font::SetSpec(const FontSpec& font) { Change(font); }

void Font::SetName(const QString& name)
{
    FontSpec s = m_spec;
    s.name = name;
    Change(s);
}

void Font::SetSize(double size)
{
    FontSpec s = m_spec;
    s.size = size;
    Change(s);
}

void Font::SetStyle(FontStyles style)
{
    FontSpec s = m_spec;
    s.style = style;
    Change(s);
}

void Font::SetColor(const QColor& color)
{
    FontSpec s = m_spec;
    s.color = color;
    Change(s);
}

void Font::Assign(const Persistent& source)
{
    if (auto* f = qobject_cast<const Font*>(&source))
        Change(f->m_spec);
    else
        Persistent::Assign(source);
}

void Font::Change(const FontSpec& spec)
{
    if (spec == m_spec)
        return;
    m_spec = spec;
    emit Changed();
}

}  // namespace vp
