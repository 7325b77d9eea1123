/*
 * Shared fixture for the control tests. RecordingFilter is the export target of each run and keeps
 * every text placed, tagged with the page open at the time. CtrlsFixture builds a form owning one
 * report in native units on a custom 2100 by 2970 sheet with 100-unit margins, under the US
 * English locale. Tests add bands and labels through the build helpers, call Run, then read the
 * filter's texts.
 */
#pragma once

#include "library/VmPrntr/VmExportFilter.h"
#include "platform/core/Locale.h"
#include "library/VmCtrls/VmCtrls.h"
#include "demo/build_helpers/BuildHelpers.h"
#include "platform/core/LengthUnits.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// Records what a report run hands to its export filter, page by page.
class RecordingFilter : public TVmExportFilter {
public:
    struct Text {
        int page;
        long double x, y;
        TAlignment alignment;
        QString text;
    };

    RecordingFilter() : TVmExportFilter(QString()) {}
    // Pages count from 1 with the first OpenPage; a text placed before any page would carry page
    // 0.
    void OpenPage() override { ++pages; }
    void PlaceText(long double x, long double y, const vp::FontSpec&, const QColor&,
                   TAlignment alignment, const QString& text) override
    {
        texts.push_back({pages, x, y, alignment, text});
    }
    std::vector<QString> TextsOn(int page) const
    {
        std::vector<QString> out;
        for (const Text& t : texts)
            if (t.page == page)
                out.push_back(t.text);
        return out;
    }

    int pages = 0;
    std::vector<Text> texts;
};

// A form with one report in page units (0.1 mm) on a custom sheet, the US locale, real fonts.
class CtrlsFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!qGuiApp) {
            // QGuiApplication keeps references to argc and argv, so both are static and outlive
            // it.
            static int argc = 1;
            static char name[] = "vmctrls_tests";
            static char* argv[] = {name, nullptr};
            new QGuiApplication(argc, argv);  // lives until the process ends
        }
    }

    void SetUp() override
    {
        m_savedLocale = vp::CurrentLocale();
        vp::SetCurrentLocale(vp::LocaleSettings::UsEnglish());
        form = std::make_unique<vp::Component>();
        form->SetName(QStringLiteral("Form1"));
        report = new TVellum(form.get());
        report->SetName(QStringLiteral("Report1"));
        report->SetUnits(TVmUnit::Native);
        report->Page()->SetPaperSize(TVmPaperSize::Custom);
        report->Page()->SetWidth(2100);
        report->Page()->SetLength(2970);
        report->Page()->SetTopMargin(100);
        report->Page()->SetBottomMargin(100);
        report->Page()->SetLeftMargin(100);
        report->Page()->SetRightMargin(100);
    }

    void TearDown() override
    {
        // The form and the components built on it are destroyed before the saved locale comes
        // back.
        form.reset();
        vp::SetCurrentLocale(m_savedLocale);
    }

    TVmBand* AddBand(const char* name, TVmBandType type, long double height)
    {
        return vmbuild::AddBand(form.get(), report, name, type, height);
    }

    template <class Label>
    Label* AddLabel(TVmCustomBand* band, const char* name, long double left, long double top,
                    long double width, long double height)
    {
        return vmbuild::AddPrintable<Label>(form.get(), band, name, left, top, width, height);
    }

    // One run into the page store with the filter attached.
    void Run()
    {
        // Each run gets a new output device, and the filter is attached as its export target so
        // every placed text is recorded.
        ASSERT_TRUE(report->NewOutputDevice());
        TVmRunOptions options;
        options.ExportTarget = &filter;
        report->GeneratePages(options);
    }

    // Line height of the default font in page units, as the labels print it.
    long double LineHeight() const
    {
        // A default-constructed FontSpec gives the labels' default font; its pixel height for "W"
        // at the standard dpi is turned into tenths of a millimetre.
        vp::FontSpec arial;
        return vp::units::PixelsToTenthsMM<long double>(
            report->ReferenceTextHeight(arial, QStringLiteral("W")), vp::units::StandardDpi);
    }

    std::unique_ptr<vp::Component> form;
    TVellum* report = nullptr;
    RecordingFilter filter;

private:
    vp::LocaleSettings m_savedLocale;
};
