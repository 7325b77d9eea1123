/*
 * Builds the master/detail report in code, with customers, orders and items queries chained
 * through data sources and parameters. The report walks the customers, and each one gets a
 * customer group, an orders sub-detail, an items sub-detail with alternating shading, and a small
 * gap footer. A detail band prints only for customers without orders. The handlers live in one
 * TfrmMasterDetail whose band and query pointers are filled in as the bands are built, and every
 * bound handler shares that one object through a shared_ptr.
 */
#include "demo/examples/Examples.h"
#include "demo/examples/Examples_p.h"

#include "platform/data/Query.h"

#include <memory>

using namespace examples;

namespace {

// The state and event handlers of the master/detail form: they move the customer block
// between the detail band and the customer group, show an order's number and date only on its
// first item row, and shade the item rows alternately.
struct TfrmMasterDetail {
    // These are set while the report is built and must all be non-null before printing starts,
    // because the handlers dereference them unchecked.
    vp::Query* qryOrders = nullptr;
    vp::Query* qryItems = nullptr;
    TVmBand* DetailBand1 = nullptr;
    TVmGroup* VmGroupCust = nullptr;
    TVmShape* VmShapeGray = nullptr;
    TVmDBText* VmDBOrderNo = nullptr;
    TVmDBText* VmDBSalesDate = nullptr;

    // Each pass moves the first control that is left, relying on SetParent to take it out of
    // from's list. If from is empty, nothing moves.
    static void MoveControls(TVmCustomBand* from, TVmCustomBand* to)
    {
        while (from->ControlCount() > 0)
            from->Controls(0)->SetParent(to);
    }

    // The sales date copies the order number's Enabled state, so the two are always shown or
    // hidden together.
    void SetOrderShown(bool shown)
    {
        VmDBOrderNo->SetEnabled(shown);
        VmDBSalesDate->SetEnabled(VmDBOrderNo->Enabled());
    }

    // A customer with orders is introduced by the group header instead: the detail band prints
    // only for a customer without orders, and then carries the customer block.
    void DetailBand1BeforePrint(TVmCustomBand*, bool& PrintBand)
    {
        // Right after First, Eof means the current customer has no orders at all.
        qryOrders->First();
        PrintBand = qryOrders->Eof();
        // The customer block is moved in only while the detail band is empty, that is, while the
        // group band holds it.
        if (PrintBand && DetailBand1->ControlCount() == 0)
            MoveControls(VmGroupCust, DetailBand1);
    }

    void VmGroupCustBeforePrint(TVmCustomBand*, bool&)
    {
        // The group band takes the customer block back when it prints without it, for example on
        // its first print, since the block is built on the detail band.
        if (VmGroupCust->ControlCount() == 0)
            MoveControls(DetailBand1, VmGroupCust);
    }

    // An order's own line prints only when it has no items; otherwise its first item row
    // shows its number and date.
    void VmSubDetailOrdersBeforePrint(TVmCustomBand*, bool& PrintBand)
    {
        // The order number and date are turned on for the coming first item row. If the order has
        // no items, PrintBand is true and the order band's own texts show them instead.
        SetOrderShown(true);
        qryItems->First();
        PrintBand = qryItems->Eof();
    }

    void VmSubDetailItemsBeforePrint(TVmCustomBand*, bool&)
    {
        // The band starts dark (E0, set where the shape is built), so the rows go F0, E0, F0 and
        // so on.
        const QColor light(0xF0, 0xF0, 0xF0), dark(0xE0, 0xE0, 0xE0);
        VmShapeGray->Brush()->SetColor(VmShapeGray->Brush()->Color() == light ? dark : light);
    }

    // Once an item row has printed, the order's number and date stay hidden on the rows that
    // follow it.
    void VmSubDetailItemsAfterPrint(TVmCustomBand*, bool) { SetOrderShown(false); }

    // The first item row of a page names its order again.
    void PageHeaderBand1BeforePrint(TVmCustomBand*, bool&) { SetOrderShown(true); }
};

// The generic flag lets one helper serve both BeforePrint (bool&) and AfterPrint (bool). Each
// lambda keeps a copy of the shared_ptr, so the state lives as long as any band still holds a
// handler.
template <class Method>
auto Bind(const std::shared_ptr<TfrmMasterDetail>& form, Method method)
{
    return [form, method](TVmCustomBand* sender, auto&& flag) { ((*form).*method)(sender, flag); };
}

}  // namespace

TVellum* BuildMasterDetail(vp::Component* form)
{
    auto frm = std::make_shared<TfrmMasterDetail>();

    // Only customers with CustNo up to 1354 are read, in CustNo order, which is the order the
    // group band breaks on.
    vp::Query* customers = NewQuery(form, "qryCustomer",
                                    {QStringLiteral("select * from customer"),
                                     QStringLiteral("Where CustNo <= 1354"),
                                     QStringLiteral("order by CustNo")});
    vp::DataSource* dsCustomer = NewDataSource(form, "dsCustomer", customers);
    vp::Query* orders = NewQuery(form, "qryOrders",
                                 {QStringLiteral("select * from orders"),
                                  QStringLiteral("where CustNo = :CustNo"),
                                  QStringLiteral("order by CustNo, OrderNo")});
    // The parameter is typed Float, and through dsCustomer it takes the current customer's CustNo.
    // The items query takes :OrderNo from dsOrders in the same way.
    orders->ParamByName(QStringLiteral("CustNo"))->SetDataType(vp::FieldKind::Float);
    orders->SetDataSource(dsCustomer);
    vp::DataSource* dsOrders = NewDataSource(form, "dsOrders", orders);
    vp::Query* items = NewQuery(form, "qryItems",
                                {QStringLiteral("SELECT * "),
                                 QStringLiteral("FROM items"),
                                 QStringLiteral("WHERE OrderNo = :OrderNo"),
                                 QStringLiteral("ORDER BY OrderNo, ItemNo")});
    items->ParamByName(QStringLiteral("OrderNo"))->SetDataType(vp::FieldKind::Float);
    items->SetDataSource(dsOrders);
    frm->qryOrders = orders;
    frm->qryItems = items;

    TVellum* report = NewReport(form);
    report->SetReportTitle(QStringLiteral("Master / Detail Demo Report"));
    report->SetDescription({QStringLiteral("This is an example of a Master/Detail report that uses "
                                           "some extra code "),
                            QStringLiteral("to customize the output.")});
    report->SetDataSet(customers);
    // Compression is added to the first page header and last page footer options the report
    // already has.
    report->SetOptions(TVellumOptions(FirstPageHeader | LastPageFooter | Compression));
    report->PrinterSettings()->SetOutputBin(TVmBin::First);

    TVmBand* header = NewBand(form, report, "PageHeaderBand1", rbPageHeader, 57);
    header->BeforePrint = Bind(frm, &TfrmMasterDetail::PageHeaderBand1BeforePrint);
    auto* title = NewPrintable<TVmSysData>(form, header, "VmSysData1", 284, 3, 152, 33, taCenter);
    title->SetData(vmsReportTitle);
    title->SetAlignToBand(true);
    title->Font()->SetName(QStringLiteral("Arial"));
    title->Font()->SetSize(20);
    // The right edge falls at 640 + 80 = 720 pixels: Letter's 816-pixel width minus two half-inch
    // (48-pixel) margins, which is the band's right edge.
    auto* page = NewPrintable<TVmSysData>(form, header, "VmSysData2", 640, 0, 80, 17, taRightJustify);
    page->SetData(vmsPageNumber);
    page->SetText(QStringLiteral("Page "));
    page->SetAlignToBand(true);

    // The 35-pixel height holds two rows: the customer texts at top 0 and the captions at top 16.
    TVmBand* detail = NewBand(form, report, "DetailBand1", rbDetail, 35);
    detail->BeforePrint = Bind(frm, &TfrmMasterDetail::DetailBand1BeforePrint);
    frm->DetailBand1 = detail;
    NewDBText(form, detail, "VmDBText3", 0, 0, 44, 17, customers, "CustNo");
    NewDBText(form, detail, "VmDBText1", 64, 0, 56, 17, customers, "Company");
    struct Caption {
        const char* name;
        const char* text;
        int left;
    };
    const Caption captions[] = {{"VmLabel1", "Order No.", 176}, {"VmLabel2", "Sales Date", 256},
                                {"VmLabel3", "Item No.", 360},  {"VmLabel4", "Part No.", 424},
                                {"VmLabel5", "Discount", 488},  {"VmLabel6", "Qty.", 560}};
    // The italic captions are part of the customer block that the handlers move between the detail
    // band and the group band.
    for (const Caption& c : captions) {
        auto* label = NewPrintable<TVmLabel>(form, detail, c.name, c.left, 16, 60, 17);
        label->SetCaption(QString::fromLatin1(c.text));
        label->Font()->SetStyle(vp::FontStyle::Italic);
    }

    // The group starts with no controls and gets the customer block when it first prints.
    // ReprintOnNewPage repeats it on a page that continues a customer.
    auto* group = NewBand<TVmGroup>(form, report, "VmGroupCust", 35);
    group->SetExpression(QStringLiteral("qryCustomer.CustNo"));
    group->SetReprintOnNewPage(true);
    group->BeforePrint = Bind(frm, &TfrmMasterDetail::VmGroupCustBeforePrint);
    frm->VmGroupCust = group;

    auto* orderBand = NewBand<TVmSubDetail>(form, report, "VmSubDetailOrders", 18);
    orderBand->SetMaster(report);
    orderBand->SetDataSet(orders);
    orderBand->SetPrintBefore(false);
    orderBand->SetPrintIfEmpty(true);
    orderBand->BeforePrint = Bind(frm, &TfrmMasterDetail::VmSubDetailOrdersBeforePrint);
    NewDBText(form, orderBand, "VmDBText4", 176, 0, 49, 17, orders, "OrderNo");
    NewDBText(form, orderBand, "VmDBText9", 256, 0, 54, 17, orders, "SaleDate");
    // The customer group hangs off the order sub-detail rather than the report, and the detail
    // band is linked to that same band.
    group->SetMaster(orderBand);
    detail->SetLinkBand(orderBand);

    auto* itemBand = NewBand<TVmSubDetail>(form, report, "VmSubDetailItems", 18);
    itemBand->SetMaster(orderBand);
    itemBand->SetDataSet(items);
    itemBand->SetPrintBefore(false);
    itemBand->SetPrintIfEmpty(true);
    itemBand->BeforePrint = Bind(frm, &TfrmMasterDetail::VmSubDetailItemsBeforePrint);
    itemBand->AfterPrint = Bind(frm, &TfrmMasterDetail::VmSubDetailItemsAfterPrint);
    orderBand->SetLinkBand(itemBand);
    // The shade covers 328 to 688 pixels behind the item columns. The item texts are transparent
    // so that it shows through them.
    auto* shade = NewPrintable<TVmShape>(form, itemBand, "VmShapeGray", 328, 0, 360, 18);
    shade->SetShape(vmsRectangle);
    shade->Brush()->SetColor(QColor(0xE0, 0xE0, 0xE0));
    shade->Pen()->SetStyle(psClear);
    frm->VmShapeGray = shade;
    NewDBText(form, itemBand, "VmDBText5", 360, 0, 42, 17, items, "ItemNo")->SetTransparent(true);
    NewDBText(form, itemBand, "VmDBText2", 424, 0, 41, 17, items, "PartNo")->SetTransparent(true);
    NewDBText(form, itemBand, "VmDBText6", 488, 0, 52, 17, items, "Discount", taRightJustify, false)
        ->SetTransparent(true);
    NewDBText(form, itemBand, "VmDBText7", 552, 0, 30, 17, items, "Qty", taRightJustify, false)
        ->SetTransparent(true);
    // These texts sit at the same 176 and 256 pixels as the order band's texts, so an order's
    // number and date line up in one column whichever band prints them. They read the orders
    // query, not the items query.
    frm->VmDBOrderNo = NewDBText(form, itemBand, "VmDBOrderNo", 176, 0, 49, 17, orders, "OrderNo");
    frm->VmDBSalesDate = NewDBText(form, itemBand, "VmDBSalesDate", 256, 0, 54, 17, orders, "SaleDate");

    // An 8-pixel footer leaves a gap after each order's items.
    TVmBand* gap = NewBand(form, report, "GroupFooterBand1", rbGroupFooter, 8);
    itemBand->SetFooterBand(gap);

    FinishReport(report);
    // Each query opens after the one it takes its parameter from, so it has a current master row
    // to read.
    customers->Open();
    orders->Open();
    items->Open();
    return report;
}
