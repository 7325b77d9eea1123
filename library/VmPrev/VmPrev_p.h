#pragma once

#include <QIcon>

// The tool bar's glyphs, drawn in code: 0 fit page, 1 100 %, 2 fit width, 3 first page,
// 4 previous page, 5 next page, 6 last page, 7 printer setup, 8 print, 9 load report,
// 10 save report; and beyond those 11 export, 12 zoom in, 13 zoom out, 14 stop.
QIcon VmPreviewGlyph(int index);
