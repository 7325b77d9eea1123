#include "platform/draw/PdfDocument_p.h"

#include "platform/draw/PdfFont_p.h"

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
    auto font = std::make_unique<EmbeddedFont>(design);
    std::lock_guard guard(m_lock);
    auto found = m_fontIndex.find(key);
    if (found == m_fontIndex.end()) {
        font->SetObjectNumber(m_writer.Reserve());
        m_fonts.push_back(std::move(font));
        found = m_fontIndex.emplace(std::move(key), int(m_fonts.size() - 1)).first;
    }
    index = found->second;
    return m_fonts[size_t(index)].get();
}

void SharedDocument::MergeUse(int index, const std::vector<char32_t>& used)
{
    std::lock_guard guard(m_lock);
    m_fonts[size_t(index)]->Merge(used);
}

int SharedDocument::ClaimImage(const ImageKey& key, bool& isNew)
{
    std::lock_guard guard(m_lock);
    auto found = m_images.find(key);
    isNew = found == m_images.end();
    if (!isNew)
        return found->second;
    const int object = m_writer.Reserve();
    m_images.emplace(key, object);
    return object;
}

void SharedDocument::WriteFonts()
{
    for (const auto& font : m_fonts)
        if (font->Usable())
            font->Write(*this);
}

void SharedDocument::Finish(int catalog, int info)
{
    std::lock_guard guard(m_lock);
    m_writer.Finish(catalog, info);
}

}  // namespace vp::pdf
