#pragma once

// Builds small but valid EMF images (EMR_HEADER, comment records, EMR_EOF) for page-store tests
// and benchmarks. The comment text makes pages distinguishable and gives them a realistic mix
// of repeated and varied bytes.

#include <QByteArray>
#include <QString>
#include <QtEndian>

namespace vmtest {

inline void Put32(QByteArray& b, quint32 v)
{
    char c[4];
    qToLittleEndian(v, c);
    b.append(c, 4);
}

inline void Set32(QByteArray& b, int at, quint32 v)
{
    qToLittleEndian(v, b.data() + at);
}

// A page of `widthPx` x `heightPx` pixels at 96 dpi whose comment records hold `text`
// repeated until the image has about `approxBytes` bytes.
inline QByteArray MakeEmf(int widthPx, int heightPx, const QByteArray& text, int approxBytes = 0)
{
    QByteArray b;
    Put32(b, 1);    // EMR_HEADER
    Put32(b, 88);   // nSize
    Put32(b, 0);    // rclBounds
    Put32(b, 0);
    Put32(b, quint32(widthPx - 1));
    Put32(b, quint32(heightPx - 1));
    // rclFrame in 0.01 mm
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, quint32(qRound(widthPx * 2540.0 / 96)));
    Put32(b, quint32(qRound(heightPx * 2540.0 / 96)));
    Put32(b, 0x464D4520);  // " EMF"
    Put32(b, 0x10000);     // nVersion
    Put32(b, 0);           // nBytes, patched
    Put32(b, 0);           // nRecords, patched
    Put32(b, 1);           // nHandles, reserved
    Put32(b, 0);           // nDescription
    Put32(b, 0);           // offDescription
    Put32(b, 0);           // nPalEntries
    Put32(b, 1024);        // szlDevice
    Put32(b, 768);
    Put32(b, 270);         // szlMillimeters
    Put32(b, 203);
    quint32 records = 1;
    do {
        QByteArray data = text;
        while (data.size() % 4)
            data.append(' ');
        Put32(b, 70);  // EMR_COMMENT
        Put32(b, quint32(12 + data.size()));
        Put32(b, quint32(data.size()));
        b.append(data);
        ++records;
    } while (approxBytes > 0 && b.size() + 20 < approxBytes);
    Put32(b, 14);  // EMR_EOF
    Put32(b, 20);
    Put32(b, 0);
    Put32(b, 16);
    Put32(b, 20);
    ++records;
    Set32(b, 48, quint32(b.size()));
    Set32(b, 52, records);
    return b;
}

// A page numbered `n`: its text says which page it is.
inline QByteArray PageEmf(int n, int approxBytes = 0, int widthPx = 794, int heightPx = 1123)
{
    return MakeEmf(widthPx, heightPx, QStringLiteral("Page %1: Invoice 0%2 Customer Ocean Paradise, total 1,234.%3")
                                          .arg(n).arg(n * 7919).arg(n % 100, 2, 10, QLatin1Char('0'))
                                          .toUtf8(),
                   approxBytes);
}

}  // namespace vmtest
