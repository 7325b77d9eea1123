#pragma once

#include "platform/core/LengthUnits.h"

#include <QImage>
#include <QString>

#include <functional>
#include <vector>

namespace vp {

class Metafile;

// Largest image RenderPageImage makes: 150 million pixels (600 MB), at most 32767 on a side.
// That holds A4 and Letter at 1200 dpi.
constexpr double kMaxRasterPixels = 150e6;
constexpr int kMaxRasterSide = 32767;

// A page rendered to an image at `dpi` (the page's own pixel size at its reference 96), on
// white, with the image's resolution set. Throws EGraphicError, before allocating, when the
// image would exceed the limits above.
QImage RenderPageImage(const Metafile& page, double dpi = units::StandardDpi);

// Writes pages as a vector PDF, one sheet per page at the page's own size; text stays text.
// Throws EFileError when the file cannot be written, EGraphicError when there are no pages.
void WritePagesPdf(const std::vector<Metafile>& pages, const QString& path, const QString& title = QString());
// The same for `count` pages fetched one at a time by `page(n)`, n from 1: a document of any
// length is written without holding its pages.
void WritePagesPdf(int count, const std::function<Metafile(int)>& page, const QString& path,
                   const QString& title = QString());

}  // namespace vp
