#include "demo/examples/Examples.h"

#include "library/Vellum/Vellum.h"
#include "library/VmCtrls/VmCtrls.h"
#include "platform/data/Query.h"

#include <memory>
#include <stdexcept>

namespace {

// The state and event handlers of the master/detail form: they move the customer block
// between the detail band and the customer group, show an order's number and date only on its
// first item row, and shade the item rows alternately.
struct TfrmMasterDetail {
    vp::design::Form* form = nullptr;
    vp::Query* qryOrders = nullptr;
    vp::Query* qryItems = nullptr;
    TVmCustomBand* DetailBand1 = nullptr;
    TVmCustomBand* VmGroupCust = nullptr;
    TVmShape* VmShapeGray = nullptr;
    TVmDBText* VmDBOrderNo = nullptr;
    TVmDBText* VmDBSalesDate = nullptr;

    template <class T>
    T* Find(const char* name) const
    {
        auto* found = qobject_cast<T*>(form->FindComponent(QString::fromLatin1(name)));
        if (!found)
            throw std::runtime_error(std::string("the master/detail form has no ") + name);
        return found;
    }

    // The components are looked up when a handler first runs: the design is read after the
    // handlers are offered.
    void Attach()
    {
        if (qryOrders)
            return;
        qryOrders = Find<vp::Query>("qryOrders");
        qryItems = Find<vp::Query>("qryItems");
        DetailBand1 = Find<TVmCustomBand>("DetailBand1");
        VmGroupCust = Find<TVmCustomBand>("VmGroupCust");
        VmShapeGray = Find<TVmShape>("VmShapeGray");
        VmDBOrderNo = Find<TVmDBText>("VmDBOrderNo");
        VmDBSalesDate = Find<TVmDBText>("VmDBSalesDate");
    }

    static void MoveControls(TVmCustomBand* from, TVmCustomBand* to)
    {
        while (from->ControlCount() > 0)
            from->Controls(0)->SetParent(to);
    }

    void SetOrderShown(bool shown)
    {
        VmDBOrderNo->SetEnabled(shown);
        VmDBSalesDate->SetEnabled(VmDBOrderNo->Enabled());
    }

    // A customer with orders is introduced by the group header instead: the detail band prints
    // only for a customer without orders, and then carries the customer block.
    void DetailBand1BeforePrint(TVmCustomBand*, bool& PrintBand)
    {
        qryOrders->First();
        PrintBand = qryOrders->Eof();
        if (PrintBand && DetailBand1->ControlCount() == 0)
            MoveControls(VmGroupCust, DetailBand1);
    }

    void VmGroupCustBeforePrint(TVmCustomBand*, bool&)
    {
        if (VmGroupCust->ControlCount() == 0)
            MoveControls(DetailBand1, VmGroupCust);
    }

    // An order's own line prints only when it has no items; otherwise its first item row
    // shows its number and date.
    void VmSubDetailOrdersBeforePrint(TVmCustomBand*, bool& PrintBand)
    {
        SetOrderShown(true);
        qryItems->First();
        PrintBand = qryItems->Eof();
    }

    void VmSubDetailItemsBeforePrint(TVmCustomBand*, bool&)
    {
        const QColor light(0xF0, 0xF0, 0xF0), dark(0xE0, 0xE0, 0xE0);
        VmShapeGray->Brush()->SetColor(VmShapeGray->Brush()->Color() == light ? dark : light);
    }

    void VmSubDetailItemsAfterPrint(TVmCustomBand*, bool) { SetOrderShown(false); }

    // The first item row of a page names its order again.
    void PageHeaderBand1BeforePrint(TVmCustomBand*, bool&) { SetOrderShown(true); }
};

}  // namespace

void AddMasterDetailHandlers(vp::design::Handlers& handlers, vp::design::Form* form)
{
    auto frm = std::make_shared<TfrmMasterDetail>();
    frm->form = form;
    using Method = void (TfrmMasterDetail::*)(TVmCustomBand*, bool&);
    auto before = [&](const char* name, Method method) {
        handlers.Add<TVmBandBeforePrintEvent>(QString::fromLatin1(name), [frm, method](TVmCustomBand* sender, bool& print) {
            frm->Attach();
            ((*frm).*method)(sender, print);
        });
    };
    before("PageHeaderBand1BeforePrint", &TfrmMasterDetail::PageHeaderBand1BeforePrint);
    before("DetailBand1BeforePrint", &TfrmMasterDetail::DetailBand1BeforePrint);
    before("VmGroupCustBeforePrint", &TfrmMasterDetail::VmGroupCustBeforePrint);
    before("VmSubDetailOrdersBeforePrint", &TfrmMasterDetail::VmSubDetailOrdersBeforePrint);
    before("VmSubDetailItemsBeforePrint", &TfrmMasterDetail::VmSubDetailItemsBeforePrint);
    handlers.Add<TVmBandAfterPrintEvent>(QStringLiteral("VmSubDetailItemsAfterPrint"),
                                         [frm](TVmCustomBand*, bool) {
                                             frm->Attach();
                                             frm->VmSubDetailItemsAfterPrint(nullptr, false);
                                         });
}
