// libFuzzer entry point for the EMF player, validator, PDF writer and picture loader.
//
// Any bytes must end in a drawing or a clean EGraphicError: no crash, no read outside the
// buffer, no endless loop, no unbounded allocation.
#include "platform/draw/EmfPlayer.h"
#include "platform/core/Errors.h"
#include "platform/draw/Metafile.h"
#include "platform/draw/PdfPageWriter.h"
#include "platform/draw/Picture.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstddef>
#include <cstdint>

namespace {

void EnsureApplication()
{
    if (QCoreApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "emf_fuzz";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);  // lives for the whole process
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EnsureApplication();
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QImage image(48, 48, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        vp::PlayEmf(painter, bytes, QRectF(0, 0, 48, 48));
    }
    try {
        vp::Metafile page = vp::Metafile::LoadFromBytes(bytes);
        {
            QImage again(32, 32, QImage::Format_RGB32);
            QPainter painter(&again);
            page.Play(painter, QRectF(0, 0, 32, 32));
        }
        // And as a PDF page, as a prepared report's pages are converted.
        QBuffer pdf;
        pdf.open(QIODevice::WriteOnly);
        vp::PdfPageWriter writer(pdf, QStringLiteral("fuzz"));
        writer.AddPage(page);
        writer.Finish();
    } catch (const vp::EGraphicError&) {
    }
    try {
        vp::Picture::FromBytes(bytes);
    } catch (const vp::EGraphicError&) {
    }
    return 0;
}
