/*
 * Tests the dialog helpers in three ways: turning "label|pattern" filter strings into Qt name
 * filters and per-entry extensions, driving the real save and open file dialogs, and asking the
 * yes/no question with and without its hook. Each real dialog is answered by a zero-delay timer
 * queued before the blocking call. The timer fires inside the dialog's own event loop and finds
 * the dialog as the active modal widget. If it were queued after the call, it would never run
 * while the dialog waits.
 */
#include "platform/widgets/Dialogs.h"

#include "tests/VmPreview/WidgetFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

namespace {

class DialogTest : public vmtest::WidgetTest {};

TEST_F(DialogTest, FilterStringsBecomeNameFilters)
{
    // Labels that already carry their pattern are kept as given, while "Pictures" and "All" get
    // their pattern appended in parentheses. Their semicolons become spaces, so "*.png;*.jpg"
    // turns into "(*.png *.jpg)".
    const QString filter = QStringLiteral("Vellum file(*.VMP)|*.VMP|Text file (*.TXT)|*.TXT|Pictures|*.png;*.jpg|All|*");
    EXPECT_EQ(vp::ToNameFilters(filter),
              (QStringList{QStringLiteral("Vellum file(*.VMP)"), QStringLiteral("Text file (*.TXT)"),
                           QStringLiteral("Pictures (*.png *.jpg)"), QStringLiteral("All (*)")}));
    // Indexes count entries from 1: entry 3 yields "png", the first pattern of its list. The bare
    // "*" of entry 4 yields an empty extension, as do 0 and 5, which lie outside the four entries.
    const std::pair<int, const char*> extensions[] = {{1, "VMP"}, {2, "TXT"}, {3, "png"}, {4, ""}, {0, ""}, {5, ""}};
    for (const auto& [index, extension] : extensions)
        EXPECT_EQ(vp::FilterExtension(filter, index), QString::fromLatin1(extension)) << index;
    // A string with no label/pattern pair produces no name filters at all.
    EXPECT_TRUE(vp::ToNameFilters(QStringLiteral("dangling")).isEmpty());
}

// The real dialogs, answered as a user would while they wait.
TEST_F(DialogTest, SaveDialogGivesTheChosenFilterAndItsExtension)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    vp::FileDialogRequest request;
    request.Title = QStringLiteral("Save report");
    request.Filter = QStringLiteral("Vellum file(*.VMP)|*.VMP|Text file (*.TXT)|*.TXT|Comma Separated (*.CSV)|*.CSV");
    request.DefaultSuffix = QStringLiteral("VMP");
    QString title;
    // Runs once GetSaveFileName has entered the modal loop; the title is captured here because the
    // dialog is gone after the call returns.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        dialog->selectNameFilter(QStringLiteral("Comma Separated (*.CSV)"));
        Q_EMIT dialog->filterSelected(QStringLiteral("Comma Separated (*.CSV)"));  // as the user's pick does
        dialog->selectFile(dir.filePath(QStringLiteral("out")));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    const vp::FileDialogAnswer answer = vp::GetSaveFileName(request);
    EXPECT_EQ(title, request.Title);
    EXPECT_TRUE(answer.Accepted);
    // The CSV entry is the third pair, so the answer reports 3. The bare name "out" gets the
    // chosen filter's ".CSV" rather than the DefaultSuffix "VMP".
    EXPECT_EQ(answer.FilterIndex, 3);
    EXPECT_EQ(answer.FileName, dir.filePath(QStringLiteral("out.CSV")));

    // Closing the dialog instead of accepting it counts as a refusal; the same request is reused
    // for the open dialog.
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    EXPECT_FALSE(vp::GetOpenFileName(request).Accepted);
}

TEST_F(DialogTest, QuestionDefaultsToNoAndHooksAnswerInstead)
{
    // Both answers are tried, and each time No must be the default button, so a stray Enter
    // declines.
    for (QMessageBox::StandardButton press : {QMessageBox::Yes, QMessageBox::No}) {
        QTimer::singleShot(0, [press] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), box->button(QMessageBox::No));
            box->button(press)->click();
        });
        EXPECT_EQ(vp::AskYesNo(nullptr, QStringLiteral("Save"), QStringLiteral("Replace?")), press == QMessageBox::Yes);
    }
    QString asked;
    // With the hook set, no box appears: the hook gets the text and its return value is the
    // answer. It is cleared at the end so later tests see the real box again.
    vp::QuestionBoxHook() = [&](const QString&, const QString& text) {
        asked = text;
        return true;
    };
    EXPECT_TRUE(vp::AskYesNo(nullptr, QStringLiteral("Save"), QStringLiteral("Replace?")));
    EXPECT_EQ(asked, QStringLiteral("Replace?"));
    vp::QuestionBoxHook() = nullptr;
}

}  // namespace
