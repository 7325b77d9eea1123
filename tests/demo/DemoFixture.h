#pragma once

// The demo's main window on the offscreen platform, over the build's demo database, with its
// dialogs answered by a script and every preview window closed once its run has ended.

#include "tests/VmPreview/WidgetFixture.h"
#include "tests/support/SpinUntil.h"

#include "demo/app/MainWindow.h"
#include "library/Vellum/VmCompositeReport.h"
#include "library/Vellum/Vellum.h"
#include "library/VmPrev/VmPrev.h"
#include "platform/core/Locale.h"
#include "platform/data/DatabaseAliases.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <deque>
#include <optional>
#include <vector>

namespace demotest {

// What the window asked and told, and the answers it gets.
struct DialogScript {
    std::vector<QString> information;
    std::vector<QString> errors;
    std::deque<std::optional<QString>> saveAnswers;
    int saveQuestions = 0;
};

class ScriptedDialogs : public TDemoDialogs {
public:
    explicit ScriptedDialogs(DialogScript* script) : m_script(script) {}
    void Information(QWidget*, const QString&, const QString& text) override { m_script->information.push_back(text); }
    void Error(QWidget*, const QString&, const QString& text) override { m_script->errors.push_back(text); }
    std::optional<QString> SaveFileName(QWidget*, const QString&, const QString&, const QString&) override
    {
        ++m_script->saveQuestions;
        if (m_script->saveAnswers.empty())
            return std::nullopt;
        std::optional<QString> answer = m_script->saveAnswers.front();
        m_script->saveAnswers.pop_front();
        return answer;
    }

private:
    DialogScript* m_script;
};

// Closes every preview window once its run has ended and its first page is on show, as a user
// who has looked at it would, and records what each showed. Runs from the event loop, so it
// also answers the modal previews.
class PreviewCloser : public QObject {
public:
    struct Shown {
        QRect geometry;  // with the window's frame: covering the screen, it holds screenArea
        QRect screenArea;
        int pages = 0;
        TVmRunOutcome outcome = TVmRunOutcome::None;
    };

    PreviewCloser()
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] { Poll(); });
        m_timer.start();
    }

    // Previews left open by a failed test close too, before what they show goes.
    ~PreviewCloser() override
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* preview = qobject_cast<TVmStandardPreview*>(widget); preview && preview->isVisible())
                preview->close();
        QCoreApplication::sendPostedEvents();
    }

    // While set, windows stay open.
    bool hold = false;
    // The composite whose previews are watched too.
    QPointer<TVmCompositeReport> composite;
    std::vector<Shown> shown;

    static std::vector<TVmStandardPreview*> OpenPreviews()
    {
        std::vector<TVmStandardPreview*> out;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* preview = qobject_cast<TVmStandardPreview*>(widget); preview && preview->isVisible())
                out.push_back(preview);
        return out;
    }

private:
    void Poll()
    {
        if (hold)
            return;
        for (TVmStandardPreview* preview : OpenPreviews()) {
            TVmPrinter* device = preview->OutputDevice();
            if (!device || device->State() != vpsComplete)
                continue;
            // A report's run tells its device how it ended; a composite's ends when the
            // composite stops running.
            const bool compositeDone = composite && device == composite->OutputDevice() && !composite->CompositeRunning();
            if (device->RunOutcome() == TVmRunOutcome::None && !compositeDone)
                continue;
            QScreen* screen = preview->screen() ? preview->screen() : QGuiApplication::primaryScreen();
            shown.push_back({preview->frameGeometry(), screen->availableGeometry(), device->PageTotal(), device->RunOutcome()});
            preview->close();
        }
    }

    QTimer m_timer;
};

class DemoFixture : public vmtest::WidgetTest {
protected:
    static void SetUpTestSuite()
    {
        vmtest::WidgetTest::SetUpTestSuite();
        VmInstallStandardWindows();
        // A VELLUM_ALIAS_DBDEMOS of the developer's would otherwise win.
        vp::SetDatabaseAlias(QStringLiteral("DBDEMOS"), vp::DemoDatabasePath());
    }

    void SetUp() override
    {
        m_savedLocale = vp::CurrentLocale();
        m_savedPaper = TCustomVellum::DefaultPaper;
        vp::SetCurrentLocale(vp::LocaleSettings::UsEnglish());
        TCustomVellum::DefaultPaper = &TCustomVellum::LocaleDefaultPaper;
        closer = std::make_unique<PreviewCloser>();
        window = std::make_unique<TfrmVm3Demo>(std::make_unique<ScriptedDialogs>(&script));
        closer->composite = window->CompositeReport();
        window->show();
    }

    void TearDown() override
    {
        closer.reset();
        window.reset();
        EXPECT_TRUE(PreviewCloser::OpenPreviews().empty());
        vp::SetCurrentLocale(m_savedLocale);
        TCustomVellum::DefaultPaper = m_savedPaper;
    }

    template <class T>
    T* Child(const char* name) const
    {
        T* child = window->findChild<T*>(QString::fromLatin1(name));
        if (!child)
            ADD_FAILURE() << "no " << name;
        return child;
    }

    void Click(const char* name) const
    {
        if (auto* button = Child<QAbstractButton>(name))
            button->click();
    }

    DialogScript script;
    std::unique_ptr<PreviewCloser> closer;
    std::unique_ptr<TfrmVm3Demo> window;

private:
    vp::LocaleSettings m_savedLocale;
    std::function<TVmDefaultPaper()> m_savedPaper;
};

}  // namespace demotest
