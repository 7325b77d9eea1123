#pragma once

#include <QString>

#include <memory>

class QIODevice;

namespace vp {

class Metafile;

// Writes recorded pages one by one into a vector PDF: one sheet per page at the page's own
// size and orientation, text kept as text in embedded font subsets, so that it can be searched
// and selected. Pages are drawn on threads of the writer's own while the caller goes on, with
// at most a few waiting, and keep their order; a failure to write reaches the caller at the
// next page or at Finish.
class PdfPageWriter {
public:
    // `output` must be open for writing and outlive the writer, and is written from the
    // writer's threads until Finish returns; `title` goes into the document's information.
    // `threads`: how many draw pages at once; 0 for one per core, at most four.
    PdfPageWriter(QIODevice& output, const QString& title, int threads = 0);
    ~PdfPageWriter();
    PdfPageWriter(const PdfPageWriter&) = delete;
    PdfPageWriter& operator=(const PdfPageWriter&) = delete;

    void AddPage(const Metafile& page);
    // A blank page of `width` by `height` pixels at 96 per inch.
    void AddBlankPage(int width, int height);
    int PageCount() const { return m_pages; }
    // Ends the document (writes its trailer); nothing more may be added. Throws EFileError
    // with the output's reason when it failed (also from AddPage, for an earlier page).
    void Finish();

private:
    void CheckOpen() const;

    struct Engine;
    std::unique_ptr<Engine> m_engine;
    QIODevice& m_output;
    int m_pages = 0;
    bool m_finished = false;
};

}  // namespace vp
