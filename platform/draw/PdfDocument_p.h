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

// A page as a drawing thread leaves it: its content compressed, and what its resource names
// stand for (/F<i> the i-th font, /I<i> the i-th picture). Objects get their numbers only
// when the page is written, in page order, so the same pages make the same file.
struct PagePacket {
    struct Picture {
        ImageKey key;
        std::string dictionary;  // entries besides /Length, /Filter and /SMask
        std::string pixels;      // compressed; empty when the picture was stored already
        std::string alpha;       // compressed soft mask, or empty
        std::string alphaDictionary;
    };
    int width = 0;
    int height = 0;
    std::string content;  // compressed
    std::vector<EmbeddedFont*> fonts;
    std::vector<Picture> pictures;
};

// What the pages of one document share while several threads draw them at once: the file's
// objects, the embedded fonts and the pictures already stored. Every member may be called from
// any thread.
class SharedDocument {
public:
    explicit SharedDocument(QIODevice& output);
    ~SharedDocument();
    SharedDocument(const SharedDocument&) = delete;
    SharedDocument& operator=(const SharedDocument&) = delete;

    int Reserve();
    void WriteObject(int number, std::string_view text);
    void WriteStream(int number, std::string_view dictionary, std::string_view data, bool deflate);

    // The document's font for a face, made on first use; `index` tells fonts apart.
    // The font keeps copies of the face's tables, so any thread may use it.
    EmbeddedFont* Font(const QRawFont& design, int& index);
    // Adds the glyphs one thread used (by glyph, the character each stood for) to a font.
    void MergeUse(int index, const std::vector<char32_t>& used);
    // Whether a page written already holds the picture (its pixels need not be prepared).
    bool HasPicture(const ImageKey& key);
    // Writes a page's objects under the page tree `parent`; called in page order. Returns the
    // page object's number.
    int WritePage(PagePacket& page, int parent);

    // With no thread drawing any more: the fonts, then the cross-reference table.
    void WriteFonts();
    void Finish(int catalog, int info);

private:
    std::mutex m_lock;
    ObjectWriter m_writer;
    std::map<std::pair<QString, QString>, int> m_fontIndex;  // family and style
    std::vector<std::unique_ptr<EmbeddedFont>> m_fonts;
    std::vector<EmbeddedFont*> m_fontsWritten;  // in the order pages first used them
    std::unordered_map<ImageKey, int, ImageKeyHash> m_images;
};

}  // namespace vp::pdf
