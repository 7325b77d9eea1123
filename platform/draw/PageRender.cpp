#include "platform/draw/PageRender.h"

#include "platform/core/Errors.h"
#include "platform/draw/Metafile.h"
#include "platform/draw/PainterCanvas.h"
#include "platform/core/LengthUnits.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>

namespace vp {

namespace {

constexpr double kPageDpi = units::StandardDpi;

QPageSize SizeOf(const Metafile& page)
{
    QSizeF points(units::PixelsToPoints<double>(std::max(1, page.Width()), kPageDpi),
                  units::PixelsToPoints<double>(std::max(1, page.Height()), kPageDpi));
    return QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch);
}

}  // namespace

QImage RenderPageImage(const Metafile& page, double dpi)
{
    if (!(dpi > 0) || dpi > 2400)
        dpi = kPageDpi;
    // The page's own header says how big it is; a few hostile bytes could otherwise ask for
    // gigabytes. Check in floating point before anything is allocated.
    double w = std::max(1.0, std::round(page.Width() * dpi / kPageDpi));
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
    if (image.isNull())
        throw EGraphicError(QStringLiteral("page too large to render at %1 dpi").arg(dpi));
    int dpm = int(std::lround(dpi / units::MetresPerInch<double>));
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    image.fill(Qt::white);
    DeviceInfo info = DeviceInfo::FromPaintDevice(image);
    info.dpiX = info.dpiY = dpi;
    PainterCanvas canvas(image, info);
    page.Play(canvas, QRect(QPoint(0, 0), size));
    return image;
}

void WritePagesPdf(const std::vector<Metafile>& pages, const QString& path, const QString& title)
{
    // A PDF writer always makes at least one sheet; a blank one would be a page nobody drew.
    if (pages.empty())
        throw EGraphicError(QStringLiteral("cannot write %1: there are no pages").arg(path));
    QFile probe(path);
    if (!probe.open(QIODevice::WriteOnly))
        throw EFileError(QStringLiteral("cannot write %1: %2").arg(path, probe.errorString()));
    probe.close();
    QPdfWriter writer(path);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Vellum"));
    writer.setResolution(int(kPageDpi));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    if (!pages.empty())
        writer.setPageSize(SizeOf(pages.front()));
    QPainter painter;
    if (!painter.begin(&writer))
        throw EFileError(QStringLiteral("cannot write %1").arg(path));
    for (size_t i = 0; i < pages.size(); ++i) {
        if (i > 0) {
            writer.setPageSize(SizeOf(pages[i]));
            writer.newPage();
        }
        DeviceInfo info = DeviceInfo::FromPaintDevice(writer);
        info.dpiX = info.dpiY = kPageDpi;
        PainterCanvas canvas(painter, info);
        pages[i].Play(canvas, QRect(0, 0, pages[i].Width(), pages[i].Height()));
    }
    painter.end();
}

}  // namespace vp
