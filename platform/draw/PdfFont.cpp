/*
 * Turns a TrueType face into the font objects of a PDF file. The constructor copies the face's
 * tables and checks that they agree; drawing threads then record through Merge which glyphs they
 * used and for which characters. Write builds a subset holding only those glyphs, glyph 0 and the
 * components of composite glyphs, computes its checksums, and writes the font program, its
 * descriptor, the composite font with widths, a ToUnicode map and the top-level dictionary under
 * numbers it reserves.
 */
#include "platform/draw/PdfFont_p.h"

#include "platform/draw/PdfDocument_p.h"
#include "platform/draw/PdfObjects_p.h"

#include <QCryptographicHash>

#include <algorithm>
#include <map>

namespace vp::pdf {

namespace {

// Packs a four-letter tag big-endian, so a std::map keyed by this value lists tables in ascending
// tag order.
quint32 Tag(const char (&name)[5])
{
    return quint32(quint8(name[0])) << 24 | quint32(quint8(name[1])) << 16 | quint32(quint8(name[2])) << 8 |
           quint32(quint8(name[3]));
}

// Reads big-endian numbers; out-of-range reads give 0, so that a damaged table yields nonsense
// values that the checks catch rather than reads past its end.
int U16(const QByteArray& b, qsizetype at)
{
    if (at < 0 || at + 2 > b.size())
        return 0;
    return quint8(b[at]) << 8 | quint8(b[at + 1]);
}
// Reinterprets the 16 bits as two's complement, so 0xFFFF gives -1.
int S16(const QByteArray& b, qsizetype at) { return qint16(quint16(U16(b, at))); }
quint32 U32(const QByteArray& b, qsizetype at)
{
    // Each half is read separately, so a read past the end gives 0 in the missing half only.
    return quint32(U16(b, at)) << 16 | quint32(U16(b, at + 2));
}

// No bounds check: the caller must have two bytes at `at`.
void Put16(QByteArray& b, qsizetype at, quint16 v)
{
    b[at] = char(v >> 8);
    b[at + 1] = char(v);
}
void Put32(QByteArray& b, qsizetype at, quint32 v)
{
    Put16(b, at, quint16(v >> 16));
    Put16(b, at + 2, quint16(v));
}
void Append32(QByteArray& b, quint32 v)
{
    b.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
}

quint32 CheckSum(const QByteArray& b)
{
    quint32 sum = 0;
    // Sums big-endian 32-bit words with wraparound; a short last word is padded with zeros, so
    // bytes 00 00 00 01 00 02 give 1 + 0x00020000.
    for (qsizetype i = 0; i < b.size(); i += 4) {
        quint32 word = 0;
        for (int k = 0; k < 4; ++k)
            word = word << 8 | (i + k < b.size() ? quint8(b[i + k]) : 0u);
        sum += word;
    }
    return sum;
}

void Pad4(QByteArray& b)
{
    // Keeps tables and glyphs on four-byte boundaries.
    while (b.size() % 4)
        b.append('\0');
}

void AppendHex16(std::string& out, quint32 v)
{
    static const char hex[] = "0123456789ABCDEF";
    // Always four uppercase digits, taken from the low 16 bits; higher bits are dropped.
    out.push_back(hex[(v >> 12) & 15]);
    out.push_back(hex[(v >> 8) & 15]);
    out.push_back(hex[(v >> 4) & 15]);
    out.push_back(hex[v & 15]);
}

// A character as UTF-16 code units in hexadecimal.
void AppendUtf16(std::string& out, char32_t c)
{
    // Example: U+1F600 gives 0x1F600 - 0x10000 = 0xF600, so the units are D800 + 0x3D = D83D and
    // DC00 + 0x200 = DE00.
    if (c > 0xFFFF && c <= 0x10FFFF) {
        AppendHex16(out, 0xD800 + ((c - 0x10000) >> 10));
        AppendHex16(out, 0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
        // Values beyond Unicode, such as kUsedUnknown, become FFFD.
        AppendHex16(out, c > 0xFFFF ? 0xFFFD : c);
    }
}

}  // namespace

EmbeddedFont::EmbeddedFont(const QRawFont& design)
{
    m_family = design.familyName();
    m_style = design.styleName();
    m_italic = design.style() != QFont::StyleNormal;
    m_bold = design.weight() >= QFont::Bold;
    m_cvt = design.fontTable("cvt ");
    m_fpgm = design.fontTable("fpgm");
    m_prep = design.fontTable("prep");
    m_os2 = design.fontTable("OS/2");
    m_name = design.fontTable("name");
    m_post = design.fontTable("post");
    m_head = design.fontTable("head");
    m_hhea = design.fontTable("hhea");
    m_maxp = design.fontTable("maxp");
    m_hmtx = design.fontTable("hmtx");
    m_loca = design.fontTable("loca");
    m_glyf = design.fontTable("glyf");
    // Without these sizes the fields read below would be missing. m_usable then stays false and
    // m_used stays empty, so Merge ignores every glyph.
    if (m_head.size() < 54 || m_hhea.size() < 36 || m_maxp.size() < 6 || m_glyf.isEmpty())
        return;
    m_unitsPerEm = U16(m_head, 18);
    m_longLoca = S16(m_head, 50) == 1;
    m_glyphCount = U16(m_maxp, 4);
    m_metricCount = U16(m_hhea, 34);
    // The location table holds one entry more than there are glyphs: with 100 glyphs, 202 bytes in
    // short form or 404 in long form.
    const qsizetype locaNeeded = qsizetype(m_glyphCount + 1) * (m_longLoca ? 4 : 2);
    // Each long metric takes four bytes of hmtx.
    m_usable = m_unitsPerEm >= 16 && m_glyphCount > 0 && m_metricCount > 0 && m_metricCount <= m_glyphCount &&
               m_loca.size() >= locaNeeded && m_hmtx.size() >= qsizetype(m_metricCount) * 4;
    if (m_usable)
        m_used.assign(size_t(m_glyphCount), 0);
}

int EmbeddedFont::Width(quint32 glyph) const
{
    // Needs a usable font, which has at least one metric. Glyphs past the last metric share its
    // advance: with 50 metrics, glyph 70 uses metric 49. An advance of 1024 units at 2048 per em
    // gives 500.
    const int metric = int(std::min<quint32>(glyph, quint32(m_metricCount - 1)));
    return int(std::lround(U16(m_hmtx, qsizetype(metric) * 4) * 1000.0 / m_unitsPerEm));
}

void EmbeddedFont::Merge(const std::vector<char32_t>& used)
{
    const size_t n = std::min(used.size(), m_used.size());
    // A zero never clears a glyph. A character replaces kUsedUnknown but not another character, so
    // the first character seen for a glyph stays. Entries past the glyph count are ignored.
    for (size_t g = 0; g < n; ++g)
        if (used[g] != 0 && (m_used[g] == 0 || m_used[g] == kUsedUnknown))
            m_used[g] = used[g];
}

// The face with every glyph not used emptied, and the tables a renderer needs for outlines,
// metrics and hinting.
QByteArray EmbeddedFont::Subset() const
{
    // Short entries hold half the offset, hence the doubling. An entry pointing backwards or past
    // glyf becomes an empty glyph.
    auto glyphAt = [this](quint32 g, quint32& start, quint32& end) {
        if (m_longLoca) {
            start = U32(m_loca, qsizetype(g) * 4);
            end = U32(m_loca, qsizetype(g) * 4 + 4);
        } else {
            start = quint32(U16(m_loca, qsizetype(g) * 2)) * 2;
            end = quint32(U16(m_loca, qsizetype(g) * 2 + 2)) * 2;
        }
        if (end < start || end > quint32(m_glyf.size()))
            start = end = 0;
    };

    // Composite glyphs bring their components.
    std::vector<bool> keep(size_t(m_glyphCount), false);
    // Glyph 0 starts the list, so it is kept even when unused.
    std::vector<quint32> pending{0};
    for (size_t g = 0; g < m_used.size(); ++g)
        if (m_used[g] != 0)
            pending.push_back(quint32(g));
    while (!pending.empty()) {
        const quint32 g = pending.back();
        pending.pop_back();
        // The keep check also stops a composite that names itself or a cycle of composites.
        if (g >= quint32(m_glyphCount) || keep[g])
            continue;
        keep[g] = true;
        quint32 start, end;
        glyphAt(g, start, end);
        // Fewer than 10 bytes holds no glyph header; a non-negative contour count marks a simple
        // glyph without components.
        if (end - start < 10 || S16(m_glyf, start) >= 0)
            continue;
        qsizetype at = start + 10;
        // Walks the component records after the 10-byte header. Each record has flags and a glyph,
        // then two arguments of two bytes each when bit 0x1 is set, otherwise one byte each. Bits
        // 0x8, 0x40 or 0x80 then add 2, 4 or 8 bytes, and bit 0x20 means another record follows.
        // The guard caps the walk at 256 records.
        for (int guard = 0; guard < 256 && at + 4 <= qsizetype(end); ++guard) {
            const int flags = U16(m_glyf, at);
            pending.push_back(quint32(U16(m_glyf, at + 2)));
            at += 4 + ((flags & 0x1) ? 4 : 2);
            if (flags & 0x8)
                at += 2;
            else if (flags & 0x40)
                at += 4;
            else if (flags & 0x80)
                at += 8;
            if (!(flags & 0x20))
                break;
        }
    }

    QByteArray glyf, loca;
    loca.reserve(qsizetype(m_glyphCount + 1) * 4);
    // Each entry is the glyf size before the glyph, so a dropped glyph's entry equals the next
    // one. A kept 40-byte glyph 0, a dropped glyph 1 and a kept glyph 2 give offsets 0, 40, 40.
    for (quint32 g = 0; g < quint32(m_glyphCount); ++g) {
        Append32(loca, quint32(glyf.size()));
        if (!keep[g])
            continue;
        quint32 start, end;
        glyphAt(g, start, end);
        glyf.append(m_glyf.constData() + start, qsizetype(end - start));
        Pad4(glyf);
    }
    Append32(loca, quint32(glyf.size()));

    QByteArray head = m_head;
    // The adjustment must be zero while the checksums are summed.
    Put32(head, 8, 0);   // checkSumAdjustment, set below
    Put16(head, 50, 1);  // long offsets in loca

    std::map<quint32, QByteArray> tables;
    tables[Tag("head")] = head;
    tables[Tag("hhea")] = m_hhea;
    tables[Tag("maxp")] = m_maxp;
    tables[Tag("hmtx")] = m_hmtx;
    tables[Tag("loca")] = loca;
    tables[Tag("glyf")] = glyf;
    // Hinting tables and OS/2 are added only when the face has them; name and post are not
    // embedded.
    if (!m_cvt.isEmpty())
        tables[Tag("cvt ")] = m_cvt;
    if (!m_fpgm.isEmpty())
        tables[Tag("fpgm")] = m_fpgm;
    if (!m_prep.isEmpty())
        tables[Tag("prep")] = m_prep;
    if (!m_os2.isEmpty())
        tables[Tag("OS/2")] = m_os2;

    const int count = int(tables.size());
    // Finds the largest power of two not above the table count. With 10 tables: power 8, log2 3,
    // search range 128, range shift 32.
    int power = 1, log2 = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++log2;
    }
    QByteArray font;
    Append32(font, 0x00010000);
    font.append(char(count >> 8)).append(char(count));
    font.append(char((power * 16) >> 8)).append(char(power * 16));
    font.append(char(log2 >> 8)).append(char(log2));
    font.append(char(((count - power) * 16) >> 8)).append(char((count - power) * 16));
    // Table data starts after the 12-byte header and one 16-byte record per table.
    quint32 offset = quint32(12 + 16 * count);
    qsizetype headOffset = 0;
    for (const auto& [tag, data] : tables) {
        Append32(font, tag);
        Append32(font, CheckSum(data));
        Append32(font, offset);
        Append32(font, quint32(data.size()));
        if (tag == Tag("head"))
            headOffset = offset;
        // Offsets advance by the padded size, matching Pad4 in the loop below.
        offset += quint32((data.size() + 3) / 4 * 4);
    }
    for (const auto& [tag, data] : tables) {
        font.append(data);
        Pad4(font);
    }
    // The whole-file sum is taken while the adjustment is still zero; the adjustment then makes
    // the file sum to the constant.
    Put32(font, headOffset + 8, 0xB1B0AFBAu - CheckSum(font));
    return font;
}

// The face's PostScript name from its naming table, or its family without blanks; reduced
// to the characters a PDF name may hold without escapes.
std::string EmbeddedFont::BaseName() const
{
    QString name;
    const QByteArray& table = m_name;
    const int count = U16(table, 2), strings = U16(table, 4);
    for (int i = 0; i < count && name.isEmpty(); ++i) {
        // Records are 12 bytes each after a 6-byte header; `strings` is where their text begins.
        const qsizetype record = 6 + qsizetype(i) * 12;
        const int platform = U16(table, record), nameId = U16(table, record + 6);
        const int length = U16(table, record + 8), at = strings + U16(table, record + 10);
        if (nameId != 6 || at + length > table.size())
            continue;
        // Platforms 0 and 3 are read as UTF-16 big-endian, platform 1 as single bytes.
        if (platform == 3 || platform == 0) {
            for (int k = 0; k + 1 < length; k += 2)
                name.append(QChar(char16_t(U16(table, at + k))));
        } else if (platform == 1) {
            name = QString::fromLatin1(table.constData() + at, length);
        }
    }
    // E.g. family "Body Text" and style "Bold" become "BodyTextBold" once the blanks are filtered
    // out.
    if (name.isEmpty())
        name = m_family + m_style;
    std::string clean;
    for (QChar c : name) {
        const char16_t u = c.unicode();
        if (u > 32 && u < 127 && !QStringLiteral("()<>[]{}/%#").contains(c))
            clean.push_back(char(u));
    }
    return clean.empty() ? std::string("Font") : clean;
}

void EmbeddedFont::Write(SharedDocument& writer) const
{
    // All four numbers are reserved first, so each dictionary can refer to the others before they
    // exist. m_object was set by WritePage.
    const int descendant = writer.Reserve(), descriptor = writer.Reserve(), file = writer.Reserve(),
              toUnicode = writer.Reserve();

    // The subset's tag comes from the glyphs it holds, so equal subsets get equal names.
    QCryptographicHash hash(QCryptographicHash::Md5);
    // Hashes the usage table, characters included. A digest starting with byte 27 gives 'B', since
    // 27 % 26 = 1.
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(m_used.data()), qsizetype(m_used.size() * sizeof(char32_t))));
    const QByteArray digest = hash.result();
    std::string name;
    for (int i = 0; i < 6; ++i)
        name.push_back(char('A' + quint8(digest[i]) % 26));
    name += '+';
    name += BaseName();

    const QByteArray subset = Subset();
    std::string dict;
    dict += "/Length1 ";
    AppendInt(dict, subset.size());
    // /Length1 is the subset's size before compression.
    writer.WriteStream(file, dict, std::string_view(subset.constData(), size_t(subset.size())), true);

    auto em = [this](int units) { return units * 1000.0 / m_unitsPerEm; };
    std::string d = "<< /Type /FontDescriptor /FontName /" + name + " /Flags ";
    // In PDF font flags, 4 marks a symbolic font and 64 an italic one.
    AppendInt(d, 4 | (m_italic ? 64 : 0));
    d += "/FontBBox [";
    // Converts the head table's four signed bounding-box values to thousandths of an em.
    for (int at : {36, 38, 40, 42})
        AppendNumber(d, em(S16(m_head, at)));
    d += "] /ItalicAngle ";
    // 16.16 fixed point: 0xFFF40000 is -12 degrees.
    AppendNumber(d, m_post.size() >= 8 ? qint32(U32(m_post, 4)) / 65536.0 : 0.0);
    d += "/Ascent ";
    AppendNumber(d, em(S16(m_hhea, 4)));
    d += "/Descent ";
    AppendNumber(d, em(S16(m_hhea, 6)));
    d += "/CapHeight ";
    // OS/2 is used only from version 2, when it is at least 90 bytes; otherwise the ascent stands
    // in.
    AppendNumber(d, em(m_os2.size() >= 90 && U16(m_os2, 0) >= 2 ? S16(m_os2, 88) : S16(m_hhea, 4)));
    d += "/StemV ";
    AppendInt(d, m_bold ? 120 : 80);
    d += "/FontFile2 ";
    AppendInt(d, file);
    d += "0 R >>";
    writer.WriteObject(descriptor, d);

    std::string cid = "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name +
                      " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor ";
    AppendInt(cid, descriptor);
    // Character codes are glyph indexes, so CIDs map to glyphs unchanged.
    cid += "0 R /CIDToGIDMap /Identity /W [";
    for (size_t g = 0; g < m_used.size(); ++g) {
        if (m_used[g] == 0)
            continue;
        // Each used glyph gets its own "g [w]" entry, computed the same way as Width.
        AppendInt(cid, qint64(g));
        cid += '[';
        const int metric = int(std::min<size_t>(g, size_t(m_metricCount - 1)));
        AppendInt(cid, std::lround(U16(m_hmtx, qsizetype(metric) * 4) * 1000.0 / m_unitsPerEm));
        cid += "] ";
    }
    cid += "] >>";
    writer.WriteObject(descendant, cid);

    std::string cmap =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    // Glyphs whose character is unknown are left out, so copying them yields no text.
    std::vector<size_t> known;
    for (size_t g = 0; g < m_used.size(); ++g)
        if (m_used[g] != 0 && m_used[g] != kUsedUnknown)
            known.push_back(g);
    // Writes at most 100 entries per bfchar block: 250 known glyphs give blocks of 100, 100 and
    // 50.
    for (size_t i = 0; i < known.size(); i += 100) {
        const size_t n = std::min<size_t>(100, known.size() - i);
        AppendInt(cmap, qint64(n));
        cmap += "beginbfchar\n";
        for (size_t k = i; k < i + n; ++k) {
            cmap += '<';
            AppendHex16(cmap, quint32(known[k]));
            cmap += "> <";
            AppendUtf16(cmap, m_used[known[k]]);
            cmap += ">\n";
        }
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    writer.WriteStream(toUnicode, {}, cmap, true);

    std::string font = "<< /Type /Font /Subtype /Type0 /BaseFont /" + name +
                       " /Encoding /Identity-H /DescendantFonts [";
    AppendInt(font, descendant);
    font += "0 R] /ToUnicode ";
    AppendInt(font, toUnicode);
    font += "0 R >>";
    writer.WriteObject(m_object, font);
}

}  // namespace vp::pdf
