// A run lays a report out with values of its own: the stored design is the same after any run,
// to the page store, to an export, appended to another report's document, cancelled or failed.
#include "tests/examples/DesignSnapshot.h"
#include "tests/examples/ExampleFixture.h"

#include "library/VmExport/VmExport.h"

#include <QTemporaryDir>

#include <string_view>

class DesignUnchanged : public ExampleFixture {};

TEST_F(DesignUnchanged, EveryKindOfRunLeavesTheStoredDesignAsItWas)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Kind {
        const char* name;
        std::function<void(TVellum*)> run;
    };
    const Kind kinds[] = {
        {"page store", [](TVellum* r) { Run(r, nullptr); }},
        {"text export",
         [&dir](TVellum* r) {
             TVmAsciiExportFilter filter(dir.filePath(QStringLiteral("out.txt")));
             r->ExportReport(&filter);
         }},
        {"appended, ending the document",
         [](TVellum* r) {
             ASSERT_TRUE(r->NewOutputDevice());
             r->OutputDevice()->SetPaperSize(TVmPaperSize::A4);
             r->OutputDevice()->SetOrientation(QPageLayout::Landscape);
             r->OutputDevice()->OpenDocument();
             TVmRunOptions options;
             options.Appending = true;
             options.EndsDocument = true;
             r->GeneratePages(options);
         }},
        {"cancelled on the first page",
         [](TVellum* r) {
             r->OnStartPage = [](TCustomVellum* s) { s->CancelRun(); };
             Run(r, nullptr);
             r->OnStartPage = nullptr;
         }},
        {"failed in a band",
         [](TVellum* r) {
             TVmCustomBand* band = r->BandOrder().back();
             band->BeforePrint = [](TVmCustomBand*, bool&) {
                 throw std::runtime_error("refused");
             };
             EXPECT_THROW(Run(r, nullptr), std::runtime_error);
             band->BeforePrint = nullptr;
         }},
    };
    for (const Example& example : kExamples) {
        // The master/detail example's own band events switch its order fields on and off, and
        // the data on demand example shows each line in its label's caption.
        if (std::string_view(example.name) == "masterdetail" || std::string_view(example.name) == "needdata")
            continue;
        for (const Kind& kind : kinds) {
            SCOPED_TRACE(std::string(example.name) + ", " + kind.name);
            form = std::make_unique<vp::design::Form>();
            TVellum* report = Load(example);
            const QString before = design_snapshot::Of(form.get());
            ASSERT_FALSE(before.isEmpty());
            kind.run(report);
            EXPECT_EQ(design_snapshot::Changes(before, design_snapshot::Of(form.get())), "");
        }
    }
}
