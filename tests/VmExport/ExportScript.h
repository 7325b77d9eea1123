#pragma once

// Drives a filter the way a report run does: BeginExport, then for every page ClosePage,
// OpenPage and its texts, then the last ClosePage (left out when the run is cancelled) and
// EndExport.

#include "library/VmExport/VmExport.h"

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QString>

#include <vector>

struct PlacedText {
    long double X;
    long double Y;
    QString Text;
    TAlignment Alignment = taLeftJustify;
    vp::FontSpec Font = {};
};

using ScriptPage = std::vector<PlacedText>;

// A4 portrait in 0.1 mm.
inline constexpr int kA4Width = 2100;
inline constexpr int kA4Length = 2970;

inline vp::FontSpec FontOf(double size, QColor color = Qt::black)
{
    vp::FontSpec font;
    font.size = size;
    font.color = color;
    return font;
}

inline void RunExport(TVmExportFilter& filter, const std::vector<ScriptPage>& pages,
                      bool cancelled = false, const vp::FontSpec& reportFont = {})
{
    filter.BeginExport(kA4Width, kA4Length, reportFont);
    for (const ScriptPage& page : pages) {
        filter.ClosePage();
        filter.OpenPage();
        for (const PlacedText& t : page)
            filter.PlaceText(t.X, t.Y, t.Font, Qt::white, t.Alignment, t.Text);
    }
    if (!cancelled)
        filter.ClosePage();
    filter.EndExport();
}

inline QByteArray ReadAll(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing file ") + fileName.toUtf8() + ">";
    return file.readAll();
}

// A golden file of tests/data/export.
inline QByteArray Golden(const char* name)
{
    return ReadAll(qEnvironmentVariable("VELLUM_SOURCE_DIR") + QStringLiteral("/tests/data/export/") +
                   QString::fromUtf8(name));
}
