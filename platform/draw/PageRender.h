#pragma once

#include <QImage>
#include <QString>

#include <vector>

namespace vp {

class Metafile;

// A page rendered to an image at `dpi` (the page's own pixel size at its reference 96), on
// white, with the image's resolution set.
QImage RenderPageImage(const Metafile& page, double dpi = 96);

// Writes pages as a vector PDF, one sheet per page at the page's own size; text stays text.
// Throws EFileError when the file cannot be written.
void WritePagesPdf(const std::vector<Metafile>& pages, const QString& path, const QString& title = QString());

}  // namespace vp
