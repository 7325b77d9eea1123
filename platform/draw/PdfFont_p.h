#pragma once

#include <QByteArray>
#include <QRawFont>
#include <QString>

#include <string>
#include <vector>

namespace vp::pdf {

class SharedDocument;

// A TrueType face embedded as a composite font whose character codes are glyph indexes. Only
// the glyphs a document used are written (the others stay as empty slots, so that indexes keep
// their meaning), with the characters they stood for so that text can be searched and copied.
class EmbeddedFont {
public:
    // Copies the tables it needs: the face itself belongs to the thread that made it.
    explicit EmbeddedFont(const QRawFont& design);

    // False when the face has no TrueType outlines or its tables do not hold together: such
    // text is drawn as outlines instead.
    bool Usable() const { return m_usable; }
    int GlyphCount() const { return m_glyphCount; }
    // Where the font's dictionary goes once the document ends.
    void SetObjectNumber(int number) { m_object = number; }
    int ObjectNumber() const { return m_object; }
    // The advance of `glyph` in thousandths of an em, as the document's widths state it.
    int Width(quint32 glyph) const;
    // Notes glyphs as used: by glyph, the character it stood for, kUsedUnknown when that is not
    // known, 0 when not used.
    void Merge(const std::vector<char32_t>& used);
    static constexpr char32_t kUsedUnknown = 0xFFFFFFFF;

    void Write(SharedDocument& document) const;

private:
    QByteArray Subset() const;
    std::string BaseName() const;

    int m_object = 0;
    bool m_usable = false;
    QByteArray m_head, m_hhea, m_maxp, m_hmtx, m_loca, m_glyf;
    QByteArray m_cvt, m_fpgm, m_prep, m_os2, m_name, m_post;
    QString m_family, m_style;
    bool m_italic = false;
    bool m_bold = false;
    int m_unitsPerEm = 1000;
    int m_glyphCount = 0;
    int m_metricCount = 0;
    bool m_longLoca = false;
    std::vector<char32_t> m_used;  // by glyph, as Merge takes them
};

}  // namespace vp::pdf
