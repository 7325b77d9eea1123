#include "demo/examples/Examples.h"

#include "library/Vellum/Vellum.h"

#include <memory>
#include <stdexcept>

namespace {

// The form letter's handlers: every employee's letter starts on a page of its own. The first
// letter is already on a fresh page, so only the ones after it ask for a page break.
struct TfrmFormLetter {
    vp::design::Form* form = nullptr;
    TVellum* Vellum1 = nullptr;
    bool firstLetter = false;

    // The report is looked up when a handler first runs: the design is read after the
    // handlers are offered.
    void Attach()
    {
        if (Vellum1)
            return;
        Vellum1 = qobject_cast<TVellum*>(form->FindComponent(QStringLiteral("Vellum1")));
        if (!Vellum1)
            throw std::runtime_error("the form letter form has no Vellum1");
    }

    void Vellum1BeforePrint(TCustomVellum*, bool&) { firstLetter = true; }

    void DetailBand1BeforePrint(TVmCustomBand*, bool&)
    {
        if (firstLetter)
            firstLetter = false;
        else
            Vellum1->StartNewPage();
    }
};

}  // namespace

void AddFormLetterHandlers(vp::design::Handlers& handlers, vp::design::Form* form)
{
    auto frm = std::make_shared<TfrmFormLetter>();
    frm->form = form;
    handlers.Add<TVmReportBeforePrintEvent>(QStringLiteral("Vellum1BeforePrint"),
                                            [frm](TCustomVellum* sender, bool& print) {
                                                frm->Attach();
                                                frm->Vellum1BeforePrint(sender, print);
                                            });
    handlers.Add<TVmBandBeforePrintEvent>(QStringLiteral("DetailBand1BeforePrint"),
                                          [frm](TVmCustomBand* sender, bool& print) {
                                              frm->Attach();
                                              frm->DetailBand1BeforePrint(sender, print);
                                          });
}
