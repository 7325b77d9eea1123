/*
 * Serialises the work of several drawing threads into one PDF file: each method that touches the
 * ObjectWriter or the shared maps holds m_lock, so object numbers and bytes come out in one order.
 * Drawing threads get fonts from Font, report glyph use through MergeUse and ask HasPicture before
 * preparing pixels. The writing side calls WritePage in page order, then WriteFonts once drawing
 * has stopped, then Finish. A font gets its number on the first page that uses it, so its
 * dictionary can be written at the end.
 */
#include "platform/draw/PdfDocument_p.h"

#include "platform/core/LengthUnits.h"
#include "platform/draw/PdfFont_p.h"

#include <algorithm>

namespace vp::pdf {

SharedDocument::SharedDocument(QIODevice& output) : m_writer(output) {}

SharedDocument::~SharedDocument() = default;

int SharedDocument::Reserve()
{
    std::lock_guard guard(m_lock);
    return m_writer.Reserve();
}

void SharedDocument::WriteObject(int number, std::string_view text)
{
    std::lock_guard guard(m_lock);
    m_writer.WriteObject(number, text);
}

void SharedDocument::WriteStream(int number, std::string_view dictionary, std::string_view data, bool deflate)
{
    // Compressing before taking the lock lets threads deflate in parallel; only the write itself
    // is serialised.
    std::string packed;
    if (deflate)
        packed = Deflate(data);
    std::lock_guard guard(m_lock);
    m_writer.WriteStream(number, dictionary, deflate ? std::string_view(packed) : data, deflate);
}

EmbeddedFont* SharedDocument::Font(const QRawFont& design, int& index)
{
    // The face's tables are read outside the lock; a thread that loses the race drops its copy.
    auto key = std::make_pair(design.familyName(), design.styleName());
    {
        std::lock_guard guard(m_lock);
        auto found = m_fontIndex.find(key);
        if (found != m_fontIndex.end()) {
            index = found->second;
            return m_fonts[size_t(index)].get();
        }
    }
    // Built without the lock because copying the tables is slow. The second lookup keeps whichever
    // font reached the map first; a losing copy is destroyed when `font` leaves scope.
    auto font = std::make_unique<EmbeddedFont>(design);
    std::lock_guard guard(m_lock);
    auto found = m_fontIndex.find(key);
    if (found == m_fontIndex.end()) {
        m_fonts.push_back(std::move(font));
        // The index is the font's position in m_fonts. Fonts are never removed, and each is owned
        // through a unique_ptr, so both the index and the returned pointer stay valid as the
        // vector grows.
        found = m_fontIndex.emplace(std::move(key), int(m_fonts.size() - 1)).first;
    }
    index = found->second;
    return m_fonts[size_t(index)].get();
}

void SharedDocument::MergeUse(int index, const std::vector<char32_t>& used)
{
    std::lock_guard guard(m_lock);
    // Merge changes the font's usage table, which other threads also update, so it runs under the
    // lock.
    m_fonts[size_t(index)]->Merge(used);
}

bool SharedDocument::HasPicture(const ImageKey& key)
{
    std::lock_guard guard(m_lock);
    return m_images.count(key) != 0;
}

int SharedDocument::WritePage(PagePacket& page, int parent)
{
    std::lock_guard guard(m_lock);
    std::string d = "<< /Type /Page /Parent ";
    AppendInt(d, parent);
    d += "0 R /MediaBox [0 0 ";
    // Zero or negative sizes become one pixel, so the MediaBox never collapses.
    AppendNumber(d, units::PixelsToPoints<double>(std::max(1, page.width), units::StandardDpi));
    AppendNumber(d, units::PixelsToPoints<double>(std::max(1, page.height), units::StandardDpi));
    // Replaces the blank AppendNumber left after the height, closing the array as "[0 0 w h]".
    d.back() = ']';
    d += " /Resources << /ProcSet [/PDF /Text /ImageB /ImageC] ";
    if (!page.fonts.empty()) {
        d += "/Font << ";
        for (size_t i = 0; i < page.fonts.size(); ++i) {
            EmbeddedFont* font = page.fonts[i];
            // The font joins m_fontsWritten here, so fonts are numbered and later written in page
            // order.
            if (font->ObjectNumber() == 0) {
                font->SetObjectNumber(m_writer.Reserve());
                m_fontsWritten.push_back(font);
            }
            // AppendInt puts a blank after each number, so this yields e.g. "/F0 12 0 R ", naming
            // page.fonts[0] as F0.
            d += "/F";
            AppendInt(d, qint64(i));
            AppendInt(d, font->ObjectNumber());
            d += "0 R ";
        }
        d += ">> ";
    }
    if (!page.pictures.empty()) {
        d += "/XObject << ";
        for (size_t i = 0; i < page.pictures.size(); ++i) {
            PagePacket::Picture& picture = page.pictures[i];
            auto found = m_images.find(picture.key);
            if (found == m_images.end()) {
                // Prepared by the drawing thread, as no page written then held it.
                std::string dictionary = picture.dictionary;
                if (!picture.alpha.empty()) {
                    // The soft mask is written first so that its number can go into the image's
                    // dictionary as /SMask.
                    const int mask = m_writer.Reserve();
                    m_writer.WriteStream(mask, picture.alphaDictionary, picture.alpha, true);
                    dictionary += "/SMask ";
                    AppendInt(dictionary, mask);
                    dictionary += "0 R ";
                }
                const int object = m_writer.Reserve();
                m_writer.WriteStream(object, dictionary, picture.pixels, true);
                // Later pages with the same key reuse this object instead of storing the pixels
                // again.
                found = m_images.emplace(picture.key, object).first;
            }
            d += "/I";
            AppendInt(d, qint64(i));
            AppendInt(d, found->second);
            d += "0 R ";
        }
        d += ">> ";
    }
    const int contents = m_writer.Reserve();
    m_writer.WriteStream(contents, {}, page.content, true);
    d += ">> /Contents ";
    AppendInt(d, contents);
    d += "0 R >>";
    const int object = m_writer.Reserve();
    m_writer.WriteObject(object, d);
    return object;
}

void SharedDocument::WriteFonts()
{
    // No lock here: EmbeddedFont::Write calls Reserve, WriteObject and WriteStream, which each
    // take m_lock, and std::mutex is not recursive.
    for (EmbeddedFont* font : m_fontsWritten)
        font->Write(*this);
}

void SharedDocument::Finish(int catalog, int info)
{
    std::lock_guard guard(m_lock);
    m_writer.Finish(catalog, info);
}

}  // namespace vp::pdf
