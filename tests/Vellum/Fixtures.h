#pragma once

#include "platform/core/Locale.h"
#include "library/Vellum/Vellum.h"
#include "demo/build_helpers/BuildHelpers.h"

#include <gtest/gtest.h>

#include <memory>

// A form holding one report, with the locale and the default paper fixed so that the figures
// do not depend on the machine or its printers.
class ReportFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedLocale = vp::CurrentLocale();
        m_savedPaper = TCustomVellum::DefaultPaper;
        vp::SetCurrentLocale(vp::LocaleSettings::UsEnglish());
        TCustomVellum::DefaultPaper = &TCustomVellum::LocaleDefaultPaper;
    }
    void TearDown() override
    {
        form.reset();
        vp::SetCurrentLocale(m_savedLocale);
        TCustomVellum::DefaultPaper = m_savedPaper;
    }

    void UseMetric()
    {
        vp::LocaleSettings s = vp::CurrentLocale();
        s.measurement = vp::MeasurementSystem::Metric;
        vp::SetCurrentLocale(s);
    }

    TVellum* NewReport()
    {
        form = std::make_unique<vp::Component>();
        form->SetName(QStringLiteral("Form1"));
        return new TVellum(form.get());
    }

    template <typename Band = TVmBand>
    Band* NewBand(TCustomVellum* report, const char* name)
    {
        return vmbuild::NewBand<Band>(form.get(), report, name);
    }

    // Typed before it joins the report, as the report's own AddBand does.
    TVmBand* NewBand(TCustomVellum* report, const char* name, TVmBandType type)
    {
        return vmbuild::NewBand(form.get(), report, name, type);
    }

    static std::vector<std::string> OrderNames(const TCustomVellum* report)
    {
        std::vector<std::string> names;
        for (TVmCustomBand* b : report->BandOrder())
            names.push_back(b->Name().toStdString());
        return names;
    }

    // The hook as the library installs it (asks the default printer).
    const std::function<TVmDefaultPaper()>& LibraryDefaultPaper() const { return m_savedPaper; }

    std::unique_ptr<vp::Component> form;

private:
    vp::LocaleSettings m_savedLocale;
    std::function<TVmDefaultPaper()> m_savedPaper;
};
