#pragma once

#include <QString>

#include <memory>

class QIODevice;

namespace vp {

class Metafile;

// Writes recorded pages one by one into a vector PDF: one sheet per page at the page's own
// size and orientation, text kept as text in embedded font subsets, so that it can be searched
// and selected. Pages are written as they come; the writer holds none of them.
class PdfPageWriter {
public:
    // `output` must be open for writing and outlive the writer; `title` goes into the
    // document's information.
    PdfPageWriter(QIODevice& output, const QString& title);
    ~PdfPageWriter();
    PdfPageWriter(const PdfPageWriter&) = delete;
    PdfPageWriter& operator=(const PdfPageWriter&) = delete;

    void AddPage(const Metafile& page);
    // A blank page of `width` by `height` pixels at 96 per inch.
    void AddBlankPage(int width, int height);
    int PageCount() const { return m_pages; }
    // Ends the document (writes its trailer); nothing more may be added. Throws EFileError
    // when the output failed.
    void Finish();

private:
    void NextSheet(int width, int height);

    struct Engine;
    std::unique_ptr<Engine> m_engine;
    QIODevice& m_output;
    int m_pages = 0;
    bool m_finished = false;
};

}  // namespace vp
