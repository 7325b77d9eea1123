#pragma once

#include "tests/Vellum/RunFixture.h"

#include <QPointer>

#include <array>

// Three reports on one form, each a detail band of 10 mm over its own rows (the last also a page
// footer), run by a composite
// onto A4 with 10 mm margins: 27 details fit a page. The first report has the fixture's device;
// the second one of its own; the third none.
class CompositeFixture : public RunFixture {
protected:
    void SetUp() override
    {
        RunFixture::SetUp();
        members[0] = report;
        for (int i = 1; i < 3; ++i) {
            members[i] = new TVellum(form.get());
            members[i]->SetName(QStringLiteral("Report%1").arg(i + 1));
            members[i]->SetUnits(TVmUnit::Native);
        }
        secondDevice = std::make_unique<TVmPrinter>();
        members[1]->SetOutputDevice(secondDevice.get());
        const char* names[] = {"A", "B", "C"};
        for (int i = 0; i < 3; ++i) {
            details[i] = vmbuild::AddBand(form.get(), members[i], names[i], rbDetail, 100);
            (new Probe(form.get(), &log))->SetParent(details[i]);
            members[i]->SetDataSet(Numbers(QStringLiteral("Data%1").arg(i + 1).toUtf8().constData(),
                                           records[i]));
        }
        // The last report's page footer ends the document.
        (new Probe(form.get(), &log))
            ->SetParent(vmbuild::AddBand(form.get(), members[2], "F", rbPageFooter, 100));
        composite = new TVmCompositeReport(form.get());
        composite->SetName(QStringLiteral("Composite1"));
        composite->PrinterSettings()->SetPaperSize(TVmPaperSize::A4);
        composite->OnAddReports = [this](QObject* sender) {
            EXPECT_EQ(sender, composite);
            for (TVellum* member : members)
                composite->ReportList().push_back(member);
        };
        composite->OnFinished = [this](QObject* sender) { finished.push_back(sender); };
    }

    void TearDown() override
    {
        members[1]->SetOutputDevice(nullptr);
        RunFixture::TearDown();
        secondDevice.reset();
    }

    // Names of the OnFinished senders, in call order.
    std::vector<std::string> Finished() const
    {
        std::vector<std::string> names;
        for (const QPointer<QObject>& sender : finished)
            names.push_back(sender ? sender->objectName().toStdString() : "(gone)");
        return names;
    }

    // The first log entry of band `name`, or empty.
    std::string First(const std::string& name) const
    {
        for (const std::string& e : log.entries)
            if (e.substr(e.find(' ') + 1, name.size() + 1) == name + "@")
                return e;
        return {};
    }

    int records[3] = {5, 30, 3};
    std::array<TVellum*, 3> members{};
    std::array<TVmBand*, 3> details{};
    std::unique_ptr<TVmPrinter> secondDevice;
    TVmCompositeReport* composite = nullptr;
    std::vector<QPointer<QObject>> finished;
};
