#pragma once

#include <QSize>
#include <QtGlobal>

#include <optional>

// What an EMF page image says about itself in its header record.
struct TVmEmfHeader {
    quint32 Bytes = 0;       // length of the whole image
    quint32 Records = 0;
    qint32 BoundsLeft = 0, BoundsTop = 0, BoundsRight = 0, BoundsBottom = 0;  // device pixels
    qint32 FrameLeft = 0, FrameTop = 0, FrameRight = 0, FrameBottom = 0;      // 0.01 mm
    qint32 DeviceWidth = 0, DeviceHeight = 0;                                 // pixels
    qint32 DeviceWidthMM = 0, DeviceHeightMM = 0;
};

// The fixed part of an EMR_HEADER record.
inline constexpr int VmEmfHeaderMinimum = 88;

// Reads the header record of an EMF image; none when the bytes are not one (no header record,
// no signature, or a length smaller than the header).
std::optional<TVmEmfHeader> VmReadEmfHeader(const char* data, qint64 size);

// Pages are recorded at 96 pixels per inch whatever the screen, so files are portable.
inline constexpr int VmPagePixelsPerInch = 96;

// Width and height of a page image in pixels at 96 per inch, from its frame (0.01 mm).
QSize VmEmfPagePixels(const TVmEmfHeader& header);
