#pragma once

// The product logo of the main window.

#include <QPixmap>

// A 44 x 43 picture: a page with a title bar and banded rows.
QPixmap DemoLogo();
