#pragma once

#include <QString>

// Texts of the progress window of a print or export run.
struct VmProgressTexts {
    QString Caption = QStringLiteral("Printing progress");
    QString Cancel = QStringLiteral("Cancel");
    // Follows the percent done and "% ": its leading blank is part of the text, so two blanks
    // separate the percent sign from the word.
    QString Completed = QStringLiteral(" Completed");
};
