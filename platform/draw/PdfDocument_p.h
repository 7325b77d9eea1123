#pragma once

#include "platform/draw/PdfObjects_p.h"

#include <QRawFont>
#include <QString>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class QIODevice;

namespace vp::pdf {

class EmbeddedFont;

// Tells pictures apart by their pixels.
struct ImageKey {
    int width = 0;
    int height = 0;
    size_t hash1 = 0;
    size_t hash2 = 0;
    bool operator==(const ImageKey&) const = default;
};
struct ImageKeyHash {
    size_t operator()(const ImageKey& k) const { return k.hash1; }
};

// What the pages of one document share while several threads draw them at once: the file's
// objects, the embedded fonts and the pictures already stored. Every member may be called from
// any thread; streams are compressed by the calling thread, outside the lock.
class SharedDocument {
public:
    explicit SharedDocument(QIODevice& output);
    ~SharedDocument();
    SharedDocument(const SharedDocument&) = delete;
    SharedDocument& operator=(const SharedDocument&) = delete;

    int Reserve();
    void WriteObject(int number, std::string_view text);
    void WriteStream(int number, std::string_view dictionary, std::string_view data, bool deflate);

    // The document's font for a face, made on first use; `index` names it in page resources.
    // The font keeps copies of the face's tables, so any thread may use it.
    EmbeddedFont* Font(const QRawFont& design, int& index);
    // Adds the glyphs one thread used (by glyph, the character each stood for) to a font.
    void MergeUse(int index, const std::vector<char32_t>& used);
    // The object of the picture `key`; `isNew` when the caller is the first and must write it.
    int ClaimImage(const ImageKey& key, bool& isNew);

    // With no thread drawing any more: the fonts, then the cross-reference table.
    void WriteFonts();
    void Finish(int catalog, int info);

private:
    std::mutex m_lock;
    ObjectWriter m_writer;
    std::map<std::pair<QString, QString>, int> m_fontIndex;  // family and style
    std::vector<std::unique_ptr<EmbeddedFont>> m_fonts;
    std::unordered_map<ImageKey, int, ImageKeyHash> m_images;
};

}  // namespace vp::pdf
