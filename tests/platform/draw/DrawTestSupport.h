#pragma once

#include "platform/draw/Canvas.h"

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <vector>

namespace vp::test {

// Draws a page that uses every canvas operation. Coordinates are page pixels at 96 dpi times
// `scale`, so the same page can be drawn directly at a printer's resolution.
void DrawEverything(Canvas& canvas, double scale = 1.0);

QImage SolidImage(int w, int h, QColor color);

// Fraction of pixels whose colour differs by more than `tolerance` in any channel.
double DifferentFraction(const QImage& a, const QImage& b, int tolerance);

// Builds metafiles record by record for tests of the player.
class EmfBuilder {
public:
    EmfBuilder(int widthPx, int heightPx);
    EmfBuilder& Record(uint32_t type, std::initializer_list<int32_t> values);
    EmfBuilder& Raw(uint32_t type, const QByteArray& payload);
    QByteArray Finish(uint16_t handles = 8);

private:
    int m_w, m_h;
    QByteArray m_records;
    uint32_t m_count = 0;
};

void Put32(QByteArray& out, uint32_t v);
void Put16(QByteArray& out, uint16_t v);

struct RecordInfo {
    uint32_t type;
    uint32_t offset;
    uint32_t size;
};
// Walks the records; stops at the first impossible size.
std::vector<RecordInfo> WalkRecords(const QByteArray& emf);
uint32_t U32At(const QByteArray& b, qsizetype at);

}  // namespace vp::test
