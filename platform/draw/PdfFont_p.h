#pragma once

#include <QByteArray>
#include <QRawFont>

#include <string>
#include <vector>

namespace vp::pdf {

class ObjectWriter;

// A TrueType face embedded as a composite font whose character codes are glyph indexes. Only
// the glyphs a document used are written (the others stay as empty slots, so that indexes keep
// their meaning), with the characters they stood for so that text can be searched and copied.
class EmbeddedFont {
public:
    // `objectNumber` is where the font's dictionary goes once the document ends.
    EmbeddedFont(const QRawFont& design, int objectNumber);

    // False when the face has no TrueType outlines or its tables do not hold together: such
    // text is drawn as outlines instead.
    bool Usable() const { return m_usable; }
    int ObjectNumber() const { return m_object; }
    // The advance of `glyph` in thousandths of an em, as the document's widths state it. Notes
    // the glyph as used, standing for `character` (0 when not known).
    int Use(quint32 glyph, char32_t character);

    void Write(ObjectWriter& writer) const;

private:
    QByteArray Subset() const;
    std::string BaseName() const;

    QRawFont m_design;
    int m_object;
    bool m_usable = false;
    QByteArray m_head, m_hhea, m_maxp, m_hmtx, m_loca, m_glyf;
    int m_unitsPerEm = 1000;
    int m_glyphCount = 0;
    int m_metricCount = 0;
    bool m_longLoca = false;
    std::vector<char32_t> m_used;  // by glyph; 0 unused, 1 used without a known character
};

}  // namespace vp::pdf
