#include "demo/examples/Examples.h"

#include "library/Vellum/Vellum.h"
#include "library/VmCtrls/VmCtrls.h"

#include <QStringList>

#include <memory>
#include <stdexcept>

namespace {

// The data-on-demand form: its lines are made when the form is created, and the report asks
// for them one by one through OnNeedData, showing each in its label and how far it has come
// in the device's progress.
struct TfrmNeedData {
    vp::design::Form* form = nullptr;
    TVellum* Vellum1 = nullptr;
    TVmLabel* VmLabel1 = nullptr;
    QStringList lines;
    int counter = 0;

    template <class T>
    T* Find(const char* name) const
    {
        auto* found = qobject_cast<T*>(form->FindComponent(QString::fromLatin1(name)));
        if (!found)
            throw std::runtime_error(std::string("the data on demand form has no ") + name);
        return found;
    }

    // The components are looked up when a handler first runs: the design is read after the
    // handlers are offered.
    void Attach()
    {
        if (Vellum1)
            return;
        Vellum1 = Find<TVellum>("Vellum1");
        VmLabel1 = Find<TVmLabel>("VmLabel1");
    }

    void FormCreate(vp::Component*)
    {
        lines.clear();
        for (int i = 0; i <= 500; ++i)
            lines << QStringLiteral("Line %1").arg(i);
    }

    // Every run starts again at the first line.
    void Vellum1BeforePrint(TCustomVellum*, bool&) { counter = 0; }

    void Vellum1NeedData(QObject*, bool& MoreData)
    {
        MoreData = counter < lines.size();
        TVmPrinter* device = Vellum1->RunDevice();
        if (MoreData) {
            VmLabel1->SetCaption(lines[counter]);
            if (device)
                device->SetProgress(int(counter * 100 / lines.size()));
        } else if (device) {
            device->SetProgress(100);
        }
        ++counter;
    }
};

}  // namespace

void AddNeedDataHandlers(vp::design::Handlers& handlers, vp::design::Form* form)
{
    auto frm = std::make_shared<TfrmNeedData>();
    frm->form = form;
    handlers.Add<vp::design::Form::CreateEvent>(QStringLiteral("FormCreate"),
                                                [frm](vp::Component* sender) { frm->FormCreate(sender); });
    handlers.Add<TVmReportBeforePrintEvent>(QStringLiteral("Vellum1BeforePrint"),
                                            [frm](TCustomVellum* sender, bool& print) {
                                                frm->Attach();
                                                frm->Vellum1BeforePrint(sender, print);
                                            });
    handlers.Add<TVmOnNeedDataEvent>(QStringLiteral("Vellum1NeedData"), [frm](QObject* sender, bool& more) {
        frm->Attach();
        frm->Vellum1NeedData(sender, more);
    });
}
