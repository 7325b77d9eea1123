#pragma once

#include "tests/Vellum/Fixtures.h"
#include "platform/data/MemoryDataSet.h"
#include "platform/gui/Printer.h"
#include "library/VmPrntr/VmPrntr.h"
#include "demo/build_helpers/BuildHelpers.h"

#include <QGuiApplication>

#include <sstream>
#include <string>
#include <vector>

// Where a report asked its printables to print: "page.column Name@y", y from the top of the
// paper in 0.1 mm.
struct PrintLog {
    std::vector<std::string> entries;
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const std::string& e : entries)
            names.push_back(e.substr(0, e.find('@')));
        return names;
    }
};

// A printable that writes one log entry per PrintAt.
class Probe : public TVmPrintable {
public:
    Probe(vp::Component* owner, PrintLog* log) : TVmPrintable(owner), m_log(log) {}

    void PrintAt(const TVmPrintContext& context, int x, int y) override
    {
        TVmPrintable::PrintAt(context, x, y);
        TCustomVellum* r = OwnerReport();
        std::ostringstream s;
        s << r->PageCounter() << '.' << r->ColumnIndex() << ' '
          << Parent()->Name().toStdString() << '@' << y;
        m_log->entries.push_back(s.str());
        OnPrint();
    }

protected:
    virtual void OnPrint() {}

private:
    PrintLog* m_log;
};

// A printable holding `remaining` tenths of a millimetre of content: it grows its band by what
// fits below the band and leaves the rest for the next column or page.
class StretchProbe : public Probe {
public:
    StretchProbe(vp::Component* owner, PrintLog* log, long double content)
        : Probe(owner, log), m_remaining(content)
    {
        PrintComplete = false;
    }

protected:
    void OnPrint() override
    {
        auto* band = qobject_cast<TVmCustomBand*>(Parent());
        const long double room =
            OwnerReport()->SpaceLeft() - band->Size()->Height() - band->Expansion;
        const long double take = std::min(m_remaining, std::max<long double>(room, 0));
        long double total = 0;
        bool grown = false;
        if (take > 0)
            band->GrowBy(take, total, grown);
        if (grown)
            m_remaining -= take;
        PrintComplete = m_remaining <= 0;
    }

private:
    long double m_remaining;
};

// Registers with the main controller as it prepares, and counts the records it is told of,
// as totals do.
class RecordCounter : public TVmPrintable {
public:
    using TVmPrintable::TVmPrintable;
    void BeginPrinting() override
    {
        TVmPrintable::BeginPrinting();
        records = 0;
        OwnerReport()->MainController()->AddExpressionClient(this);
    }
    void ReportNotify(QObject* sender, int code) override
    {
        TVmPrintable::ReportNotify(sender, code);
        if (code == 0)
            ++records;
    }
    int records = 0;
};

// A report on A4 in tenths of a millimetre with 10 mm margins, printing into the page store.
class RunFixture : public ReportFixture {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "vellum_run_tests";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QGuiApplication(argc, argv);
        vp::SetPrinterDeviceFactory(nullptr);
    }

    void SetUp() override
    {
        ReportFixture::SetUp();
        UseMetric();
        Reset();
    }

    // A fresh report and device, for cases run in a loop.
    void Reset()
    {
        if (report)
            report->SetOutputDevice(nullptr);
        log.entries.clear();
        report = NewReport();
        report->SetName(QStringLiteral("Report1"));
        report->SetUnits(TVmUnit::Native);
        device = std::make_unique<TVmPrinter>();
        report->SetOutputDevice(device.get());
    }

    void TearDown() override
    {
        report->SetOutputDevice(nullptr);
        ReportFixture::TearDown();
        device.reset();
    }

    template <typename B = TVmBand>
    B* Band(const char* name, TVmBandType type, long double height)
    {
        B* band = nullptr;
        if constexpr (std::is_same_v<B, TVmBand>)
            band = vmbuild::AddBand(form.get(), report, name, type, height);
        else
            band = vmbuild::AddBand<B>(form.get(), report, name, height);
        Probe* probe = new Probe(form.get(), &log);
        probe->SetParent(band);
        return band;
    }

    // Rows of (G1 text, G2 text, N number).
    vp::MemoryDataSet* Data(const char* name, const std::vector<std::vector<QVariant>>& rows)
    {
        return vmbuild::AddMemoryData(form.get(), name,
                                      {{"G1", vp::FieldKind::String, 10},
                                       {"G2", vp::FieldKind::String, 10},
                                       {"N", vp::FieldKind::Integer}},
                                      rows);
    }

    vp::MemoryDataSet* Numbers(const char* name, int count)
    {
        std::vector<std::vector<QVariant>> rows;
        for (int i = 1; i <= count; ++i)
            rows.push_back({QStringLiteral("a"), QStringLiteral("x"), i});
        return Data(name, rows);
    }

    std::vector<std::string> Run()
    {
        log.entries.clear();
        if (device->State() != vpsIdle)
            device->DiscardPages();
        report->GeneratePages(false);
        return log.Names();
    }

    TVellum* report = nullptr;
    std::unique_ptr<TVmPrinter> device;
    PrintLog log;
};

// n copies of `entry`.
inline std::vector<std::string> Times(int n, const std::string& entry)
{
    return std::vector<std::string>(size_t(n), entry);
}

inline std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}
