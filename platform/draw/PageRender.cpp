/*
 * Turns recorded pages into output. RenderPageImage plays one Metafile onto a white RGB32 image,
 * scaled from the page's standard-resolution pixel size, after checking the size against the
 * raster limits. WritePagesPdf feeds pages, fetched one at a time, through a PdfPageWriter into a
 * file and adds the path to any write failure. Failures surface as EGraphicError or EFileError.
 */
#include "platform/draw/PageRender.h"

#include "platform/core/Errors.h"
#include "platform/draw/Metafile.h"
#include "platform/draw/PainterCanvas.h"
#include "platform/draw/PdfPageWriter.h"
#include "platform/core/LengthUnits.h"

#include <QFile>

#include <cmath>

namespace vp {

namespace {

constexpr double kPageDpi = units::StandardDpi;

}  // namespace

QImage RenderPageImage(const Metafile& page, double dpi)
{
    // Zero, negative, above-2400 or NaN resolutions fall back to the standard one; writing !(dpi >
    // 0) lets NaN fail the test too.
    if (!(dpi > 0) || dpi > 2400)
        dpi = kPageDpi;
    // The page's own header says how big it is; a few hostile bytes could otherwise ask for
    // gigabytes. Check in floating point before anything is allocated.
    double w = std::max(1.0, std::round(page.Width() * dpi / kPageDpi));
    // A page 794 x 1123 pixels at 300 dpi gives round(2481.25) = 2481 by round(3509.375) = 3509.
    double h = std::max(1.0, std::round(page.Height() * dpi / kPageDpi));
    if (w > kMaxRasterSide || h > kMaxRasterSide || w * h > kMaxRasterPixels)
        throw EGraphicError(QStringLiteral("page too large to render: %1 x %2 pixels at %3 dpi is beyond the limit "
                                           "of %4 million pixels (at most %5 on a side)")
                                .arg(w, 0, 'f', 0)
                                .arg(h, 0, 'f', 0)
                                .arg(dpi)
                                .arg(kMaxRasterPixels / 1000000)
                                .arg(kMaxRasterSide));
    const QSize size{int(w), int(h)};
    QImage image(size, QImage::Format_RGB32);
    // The limits can pass and allocation still fail, so a null image is reported rather than
    // painted into.
    if (image.isNull())
        throw EGraphicError(QStringLiteral("page too large to render at %1 dpi").arg(dpi));
    // Stored as dots per metre so a saved image carries its resolution.
    int dpm = int(std::lround(dpi / units::MetresPerInch<double>));
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    image.fill(Qt::white);
    DeviceInfo info = DeviceInfo::FromPaintDevice(image);
    // The device would report its resolution from the rounded dots per metre, so the requested
    // value replaces it and text is measured at exactly that resolution.
    info.dpiX = info.dpiY = dpi;
    PainterCanvas canvas(image, info);
    page.Play(canvas, QRect(QPoint(0, 0), size));
    return image;
}

void WritePagesPdf(const std::vector<Metafile>& pages, const QString& path, const QString& title)
{
    // Pages are numbered from 1, so page n is pages[n - 1].
    WritePagesPdf(int(pages.size()), [&pages](int n) { return pages[size_t(n - 1)]; }, path, title);
}

void WritePagesPdf(int count, const std::function<Metafile(int)>& page, const QString& path, const QString& title)
{
    // A PDF writer always makes at least one sheet; a blank one would be a page nobody drew.
    if (count <= 0)
        throw EGraphicError(QStringLiteral("cannot write %1: there are no pages").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EFileError(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    try {
        PdfPageWriter writer(file, title);
        for (int n = 1; n <= count; ++n)
            writer.AddPage(page(n));
        writer.Finish();
    } catch (const EFileError& e) {
        throw EFileError(QStringLiteral("cannot write %1: %2").arg(path, e.Message()));
    }
    // Closing flushes buffered data, which can fail too, so the error state is checked after
    // close.
    file.close();
    if (file.error() != QFileDevice::NoError)
        throw EFileError(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
}

}  // namespace vp
