/*
 * These tests check the report object model without running a report: defaults, published printer
 * settings, band naming and the standard-band switches, band parenting and print order, refusal of
 * circular links, child chains, clearing of references when objects are destroyed, deferred
 * ordering while loading, frame drawing, and reference text measurement. Most cases use
 * ReportFixture under the name Model. There, NewReport creates a fresh form that owns the report
 * and its bands, and TearDown resets that form. Frame drawing runs without the fixture, on a
 * canvas that only records its fills.
 */
#include "tests/Vellum/Fixtures.h"

#include "platform/draw/Canvas.h"
#include "platform/data/MemoryDataSet.h"
#include "library/Vm3Const/Vm3Const.h"

#include <QGuiApplication>
#include <QMetaProperty>

#include <algorithm>

namespace {

using Model = ReportFixture;

TEST_F(Model, NewReportDefaults)
{
    TVellum* report = NewReport();
    EXPECT_EQ(report->Options(), TVellumOptions(FirstPageHeader | LastPageFooter));
    EXPECT_TRUE(report->SnapToGrid());
    EXPECT_TRUE(report->ShowProgress());
    EXPECT_TRUE(report->PrintIfEmpty());
    EXPECT_EQ(report->Font()->Name(), QStringLiteral("Arial"));
    EXPECT_EQ(report->Font()->Size(), 10);
    EXPECT_EQ(report->Color(), QColor(Qt::white));
    EXPECT_FALSE(report->Busy());
    EXPECT_TRUE(report->DrawPass());
    // -1 is the cursor position when no run is in progress.
    EXPECT_EQ(report->CursorY(), -1);
    EXPECT_EQ(report->RunDataSets(), nullptr);
    EXPECT_NE(report->Controller(), nullptr);
    TVmEvEnvironment* functions = report->Functions();
    // A new report has three named expressions in this order, with these initial texts.
    ASSERT_EQ(functions->Count(), 3);
    EXPECT_EQ(functions->Strings(), (QStringList{QStringLiteral("PAGENUMBER"),
                                                 QStringLiteral("COLUMNNUMBER"),
                                                 QStringLiteral("REPORTTITLE")}));
    EXPECT_EQ(functions->Data(),
              (QStringList{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("''")}));
    // Values are read only between Open and Close. The lower-case lookup still finds REPORTTITLE.
    functions->Open();
    TVmEvResult title;
    functions->ValueOf(QStringLiteral("reporttitle"), title);
    EXPECT_EQ(title.ValueKind, evkString);
    EXPECT_EQ(title.Text(), QString());
    functions->Close();

    // Bands take the report's font until given their own.
    TVmBand* band = NewBand(report, "DetailBand1", rbDetail);
    // The font size is changed after the band exists; the band follows it because it has no font
    // of its own.
    report->Font()->SetSize(12);
    EXPECT_EQ(band->Font()->Size(), 12);
    EXPECT_EQ(band->Height(), 40);  // the initial size goes through the band's own size object
}

TEST_F(Model, PrinterSettingsArePublishedWithTheirDefaults)
{
    struct Case {
        const char* property;
        const char* defaultText;
        QVariant stored;  // a value other than the default, written through the property
    };
    // Each stored value differs from its default, so the write and read back cannot pass by
    // leaving the default in place.
    const Case cases[] = {
        {"Copies", "1", 3},
        {"Duplex", "false", true},
        {"FirstPage", "0", 2},
        {"LastPage", "0", 5},
        {"OutputBin", "Auto", QVariant::fromValue(TVmBin::Manual)},
    };
    TVellum* report = NewReport();
    const QMetaObject* reportMeta = report->metaObject();
    // The settings object is reached through the report's published property, which must give the
    // same object as the accessor.
    QMetaProperty holder = reportMeta->property(reportMeta->indexOfProperty("PrinterSettings"));
    ASSERT_TRUE(holder.isValid());
    auto* settings = holder.read(report).value<TVellumPrinterSettings*>();
    ASSERT_EQ(settings, report->PrinterSettings());
    const QMetaObject* meta = settings->metaObject();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        QMetaProperty p = meta->property(meta->indexOfProperty(c.property));
        ASSERT_TRUE(p.isValid() && p.isWritable() && p.isStored());
        // Each default is kept as class info named "default:" plus the property name.
        const int info = meta->indexOfClassInfo((QByteArray("default:") + c.property).constData());
        ASSERT_GE(info, 0);
        EXPECT_STREQ(meta->classInfo(info).value(), c.defaultText);
        const QVariant initial = p.read(settings);
        // Enums are compared by key name, for example Auto, and the rest by text, for example
        // false.
        const QString shown = p.isEnumType() ? QString::fromLatin1(p.enumerator().valueToKey(initial.toInt()))
                                             : initial.toString();
        EXPECT_EQ(shown, QString::fromLatin1(c.defaultText)) << "a new report holds the default";
        ASSERT_TRUE(p.write(settings, c.stored));
        EXPECT_EQ(p.read(settings), c.stored);
    }
    EXPECT_EQ(settings->Copies(), 3);
    EXPECT_TRUE(settings->Duplex());
    EXPECT_EQ(settings->OutputBin(), TVmBin::Manual);
    // Paper size and orientation are not printer settings; the report's page holds them.
    EXPECT_EQ(meta->indexOfProperty("PaperSize"), -1) << "the report's page holds the paper";
    EXPECT_EQ(meta->indexOfProperty("Orientation"), -1);
}

TEST_F(Model, BandTypesNameThemselves)
{
    TVellum* report = NewReport();
    struct Case {
        TVmBandType type;
        const char* caption;
        const char* base;
    };
    const Case cases[] = {
        {rbTitle, "Title", "TitleBand"},
        {rbPageHeader, "Page Header", "PageHeaderBand"},
        {rbDetail, "Detail", "DetailBand"},
        {rbPageFooter, "Page Footer", "PageFooterBand"},
        {rbSummary, "Summary", "SummaryBand"},
        {rbGroupHeader, "Group Header", "GroupHeaderBand"},
        {rbGroupFooter, "Group Footer", "GroupFooterBand"},
        {rbSubDetail, "Sub Detail", "SubDetailBand"},
        {rbColumnHeader, "Column Header", "ColumnHeaderBand"},
        {rbOverlay, "Overlay", "OverlayBand"},
        {rbChild, "Child", "ChildBand"},
    };
    for (const Case& c : cases) {
        // Each type appears once here, so every band takes its base name with the suffix 1.
        TVmBand* band = report->AddBand(c.type);
        EXPECT_EQ(band->BandTypeName(), QString::fromLatin1(c.caption));
        EXPECT_EQ(band->Name(), QString::fromLatin1(c.base) + QLatin1Char('1'));
        EXPECT_EQ(band->Owner(), form.get());
        EXPECT_EQ(band->OwnerReport(), report);
    }
    // The caption is read from the engine texts each time it is asked for. The texts are restored
    // afterwards so later tests see the defaults.
    Vm3Const().engine.BandTitle = QStringLiteral("Titel");
    EXPECT_EQ(report->Bands()->BandByIndex(1)->BandTypeName(), QStringLiteral("Titel"));
    Vm3Const().engine = VmEngineTexts();
}

TEST_F(Model, StandardBandSwitches)
{
    TVellum* report = NewReport();
    TVellumBands* bands = report->Bands();
    bands->SetHasTitle(true);
    // Switching the title on a second time adds no second band.
    bands->SetHasTitle(true);
    ASSERT_EQ(report->BandOrder().size(), 1u);
    EXPECT_EQ(report->BandOrder()[0]->Name(), QStringLiteral("TitleBand1"));
    EXPECT_TRUE(bands->HasTitle());

    // Switching it off deletes the band from the form, leaving the report as its only component.
    bands->SetHasTitle(false);
    EXPECT_FALSE(bands->HasTitle());
    EXPECT_TRUE(report->BandOrder().empty());
    EXPECT_EQ(form->ComponentCount(), 1);  // the report alone
    bands->SetHasTitle(true);
    // The recreated band takes TitleBand1 again because the old one is gone.
    EXPECT_EQ(report->BandOrder()[0]->Name(), QStringLiteral("TitleBand1"));

    // Index 5 stands for no band type.
    bands->SetBand(5, true);
    EXPECT_FALSE(bands->GetBand(5));
    EXPECT_EQ(bands->BandByIndex(5), nullptr);
    EXPECT_EQ(report->BandOrder().size(), 1u);

    // These five indices together switch on the five standard bands checked below.
    for (int index : {2, 3, 4, 6, 7})
        bands->SetBand(index, true);
    EXPECT_TRUE(bands->HasPageHeader() && bands->HasColumnHeader() && bands->HasDetail() &&
                bands->HasPageFooter() && bands->HasSummary());
}

TEST_F(Model, ABandPlacedInABandGoesOnTheReport)
{
    TVellum* report = NewReport();
    TVmBand* outer = NewBand(report, "Outer", rbDetail);
    TVmBand* inner = NewBand(report, "Inner", rbSummary);
    // A band given another band as its parent is moved onto the report instead, and the outer band
    // stays empty.
    inner->SetParent(outer);
    EXPECT_EQ(inner->Parent(), report);
    EXPECT_EQ(outer->ControlCount(), 0);
    EXPECT_EQ(report->BandOrder().size(), 2u);
}

TEST_F(Model, BandsLeavingTheReportLeaveTheBandOrder)
{
    TVellum* report = NewReport();
    TVmBand* a = NewBand(report, "A", rbDetail);
    TVmBand* b = NewBand(report, "B", rbSummary);
    // A band with no parent drops out of the band order and loses its owner report, while the
    // other band stays.
    a->SetParent(nullptr);
    EXPECT_EQ(report->BandOrder(), std::vector<TVmCustomBand*>{b});
    EXPECT_EQ(a->OwnerReport(), nullptr);
    delete b;
    EXPECT_TRUE(report->BandOrder().empty());
    EXPECT_EQ(report->Controller()->FooterBand(), nullptr);
    delete a;
}

TEST_F(Model, CircularLinksAreRefused)
{
    TVellum* report = NewReport();
    TVmBand* a = NewBand(report, "A", rbDetail);
    TVmBand* b = NewBand(report, "B", rbDetail);
    TVmBand* c = NewBand(report, "C", rbDetail);

    a->SetLinkBand(b);
    b->SetLinkBand(c);
    // Linking c to a would close the loop, so the link is refused and c stays unlinked.
    c->SetLinkBand(a);  // c -> a -> b -> c
    EXPECT_EQ(c->LinkBand(), nullptr);
    // A refused link keeps the earlier link; it does not clear it.
    b->SetLinkBand(a);
    EXPECT_EQ(b->LinkBand(), c);  // the previous link stays
    a->SetLinkBand(a);
    EXPECT_EQ(a->LinkBand(), b);

    // Child bands: A continued by X, X continued by Y; A may not continue Y.
    auto* x = NewBand<TVmChildBand>(report, "X");
    auto* y = NewBand<TVmChildBand>(report, "Y");
    x->SetParentBand(a);
    y->SetParentBand(x);
    // X continued by Y would loop, since Y already continues X.
    x->SetParentBand(y);
    EXPECT_EQ(x->ParentBand(), a);
    y->SetParentBand(y);
    EXPECT_EQ(y->ParentBand(), x);

    // Masters: S2 driven by S1 may not drive S1; a band is not its own master.
    auto* s1 = NewBand<TVmSubDetail>(report, "S1");
    auto* s2 = NewBand<TVmSubDetail>(report, "S2");
    s2->SetMaster(s1);
    // The refused master leaves S1 on the report, its default master.
    s1->SetMaster(s2);
    EXPECT_EQ(s1->Master(), report);
    s1->SetMaster(s1);
    EXPECT_EQ(s1->Master(), report);
    EXPECT_EQ(s2->Controller()->MasterLink(), s1);

    // A group takes only a report or a controller band as its master.
    auto* g = NewBand<TVmGroup>(report, "G");
    // A plain detail band is not accepted as a group's master.
    g->SetMaster(a);
    EXPECT_EQ(g->Master(), report);
    g->SetMaster(s1);
    EXPECT_EQ(g->Master(), s1);
}

TEST_F(Model, CircularLinksAreReportedOnlyWhileDesigning)
{
    std::vector<QString> shown;
    // The message hook is static, so it is cleared at the end to keep later tests from appending
    // to this vector.
    TCustomVellum::DesignMessage = [&shown](const QString& text) { shown.push_back(text); };
    TVellum* report = NewReport();
    TVmBand* a = NewBand(report, "A", rbDetail);
    TVmBand* b = NewBand(report, "B", rbDetail);
    a->SetLinkBand(b);
    // Outside design mode the loop is refused silently.
    b->SetLinkBand(a);
    EXPECT_TRUE(shown.empty());
    form->SetDesigning(true);
    // In design mode the same refusal shows one message, and the link stays empty.
    b->SetLinkBand(a);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], QStringLiteral("Circular linking not allowed"));
    EXPECT_EQ(b->LinkBand(), nullptr);
    TCustomVellum::DesignMessage = nullptr;
}

TEST_F(Model, RemovingAChildKeepsTheGrandchildAttached)
{
    TVellum* report = NewReport();
    TVmBand* band = NewBand(report, "Detail", rbDetail);
    // Outside a designer the new child band has no name, and it shares its parent's owner.
    band->SetHasChild(true);
    TVmChildBand* child = band->ChildBand();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->Name(), QString());  // unnamed outside a designer
    EXPECT_EQ(child->Owner(), band->Owner());
    child->SetHasChild(true);
    TVmChildBand* grandchild = child->ChildBand();
    ASSERT_NE(grandchild, nullptr);
    EXPECT_EQ(report->BandOrder(), (std::vector<TVmCustomBand*>{band, child, grandchild}));

    // Removing the direct child reattaches the grandchild to the band, so HasChild stays true; a
    // second call removes the grandchild.
    band->SetHasChild(false);
    EXPECT_TRUE(band->HasChild());
    EXPECT_EQ(band->ChildBand(), grandchild);
    EXPECT_EQ(grandchild->ParentBand(), band);
    EXPECT_EQ(report->BandOrder(), (std::vector<TVmCustomBand*>{band, grandchild}));
    band->SetHasChild(false);
    EXPECT_FALSE(band->HasChild());
    EXPECT_EQ(report->BandOrder(), std::vector<TVmCustomBand*>{band});
}

TEST_F(Model, DestructionClearsEveryReference)
{
    TVellum* report = NewReport();
    auto* data = new vp::MemoryDataSet(form.get());
    report->SetDataSet(data);
    TVmBand* detail = NewBand(report, "Detail", rbDetail);
    TVmBand* linked = NewBand(report, "Linked", rbSummary);
    detail->SetLinkBand(linked);
    auto* child = NewBand<TVmChildBand>(report, "Child");
    child->SetParentBand(linked);
    auto* master = NewBand<TVmSubDetail>(report, "Master");
    auto* sub = NewBand<TVmSubDetail>(report, "Sub");
    sub->SetMaster(master);
    sub->SetDataSet(data);
    sub->Bands()->SetHasHeader(true);
    sub->Bands()->SetHasFooter(true);
    auto* group = NewBand<TVmGroup>(report, "Group");
    TVmBand* groupFooter = NewBand(report, "GroupFooter", rbGroupFooter);
    group->SetFooterBand(groupFooter);
    group->SetMaster(master);

    // Deleting the linked band clears the link to it, the child's parent band, and the
    // controller's footer band.
    delete linked;
    EXPECT_EQ(detail->LinkBand(), nullptr);
    EXPECT_EQ(child->ParentBand(), nullptr);
    EXPECT_EQ(report->Controller()->FooterBand(), nullptr);

    // A sub detail or group whose master is deleted is left with no master, not moved back to the
    // report.
    delete master;
    EXPECT_EQ(sub->Master(), nullptr);
    EXPECT_EQ(sub->Controller()->MasterLink(), nullptr);
    EXPECT_EQ(group->Master(), nullptr);

    // Deleting the header and footer bands turns their switches off.
    delete sub->HeaderBand();
    delete sub->FooterBand();
    EXPECT_FALSE(sub->Bands()->HasHeader());
    EXPECT_FALSE(sub->Bands()->HasFooter());

    delete groupFooter;
    EXPECT_EQ(group->FooterBand(), nullptr);

    // The data set is also reachable as a Qt property.
    EXPECT_EQ(report->property("DataSet").value<vp::DataSet*>(), data);
    delete data;
    EXPECT_EQ(report->DataSet(), nullptr);
    EXPECT_EQ(sub->DataSet(), nullptr);

    for (TVmCustomBand* b : report->BandOrder())
        EXPECT_FALSE(b->IsDestroying());
    // Four bands remain: detail, child, sub and group.
    EXPECT_EQ(report->BandOrder().size(), 4u);  // detail, child, sub, group

    // The report takes its bands with it; the form is left with nothing dangling.
    delete report;
    // Deleting the report takes every band with it, and the data set is already gone.
    EXPECT_EQ(form->ComponentCount(), 0);
}

TEST_F(Model, RecordCountOfTheReportDataSet)
{
    TVellum* report = NewReport();
    // With no data set, or a closed one, the count is 1. An open data set gives its rows: 0, then
    // 2.
    EXPECT_EQ(report->RecordCount(), 1);
    auto* data = new vp::MemoryDataSet(form.get());
    data->AddColumn(QStringLiteral("N"), vp::FieldKind::Integer);
    report->SetDataSet(data);
    EXPECT_EQ(report->RecordCount(), 1);  // closed
    data->Open();
    EXPECT_EQ(report->RecordCount(), 0);
    data->AppendRow({1});
    data->AppendRow({2});
    EXPECT_EQ(report->RecordCount(), 2);
}

TEST_F(Model, LoadingOrdersAndSizesOnceAtTheEnd)
{
    TVellum* report = NewReport();
    // While loading, the band order keeps insertion order and sizes are not recomputed.
    report->BeginLoading();
    auto* summary = new TVmBand(form.get());
    summary->SetBandType(rbSummary);
    summary->SetParent(report);
    auto* title = new TVmBand(form.get());
    title->SetBandType(rbTitle);
    title->BeginLoading();
    title->SetParent(report);
    title->SetBounds(0, 0, 720, 60);  // stored pixel bounds
    // The values are in 0.1 mm at 96 dpi: 40 px times 254/96 is 105.83, and 720 px gives 1905.
    title->Size()->SetValues({105.83333333333333, 1905.0});  // 40 pixels high
    EXPECT_EQ(report->BandOrder(), (std::vector<TVmCustomBand*>{summary, title}));
    title->EndLoading();
    // The stored pixel height wins over values that give the initial 40 pixels.
    EXPECT_EQ(title->Height(), 60);
    // 60 px times 254/96 is 158.75 tenths of a millimetre.
    EXPECT_NEAR(double(title->Size()->NativeValue(TVmBandSize::IndexHeight)), 60 * 254.0 / 96,
                1e-9);
    report->EndLoading();
    // EndLoading on the report sorts the title above the summary and stacks the summary directly
    // under the 60-pixel title.
    EXPECT_EQ(report->BandOrder(), (std::vector<TVmCustomBand*>{title, summary}));
    EXPECT_EQ(summary->Top(), title->Top() + 60);
}

TEST_F(Model, FormDestroysReportAndBandsInEitherOrder)
{
    TVellum* report = NewReport();
    auto* early = new TVmSubDetail(form.get());
    early->SetParent(report);
    // The detail band with its child plus the earlier sub detail make three bands.
    NewBand(report, "Detail", rbDetail)->SetHasChild(true);
    EXPECT_EQ(report->BandOrder().size(), 3u);
    // The test passes if destroying the form leaves nothing pointing at a deleted band.
    form.reset();  // bands created after the report go first, the rest with the report
}

// A group collected by the report its master is on, while it sits on another report, is in
// both reports' band orders; whichever goes first, nothing is left pointing at it.
TEST_F(Model, GroupOnAnotherReportLeavesBothWhenEitherGoes)
{
    // Each pass deletes one side first, with a fresh form each time.
    for (bool groupFirst : {true, false}) {
        SCOPED_TRACE(groupFirst ? "group goes first" : "master's report goes first");
        TVellum* r1 = NewReport();
        NewBand(r1, "Title", rbTitle);
        auto* r2 = new TVellum(form.get());
        auto* group = new TVmGroup(form.get());
        group->SetParent(r2);
        group->SetMaster(r1);
        // Reordering r1 collects the group through its master, although the group's parent is r2.
        r1->ReorderBands();
        ASSERT_EQ(group->OwnerReport(), r1);
        ASSERT_NE(std::find(r1->BandOrder().begin(), r1->BandOrder().end(), group), r1->BandOrder().end());
        if (groupFirst) {
            delete group;
            EXPECT_EQ(std::find(r1->BandOrder().begin(), r1->BandOrder().end(), group), r1->BandOrder().end());
            // Reordering again after the deletion checks that r1 no longer reaches the deleted
            // group.
            r1->ReorderBands();
        } else {
            delete r1;
            EXPECT_EQ(group->OwnerReport(), nullptr);
            // Reordering r2 checks that it copes with a group whose owner report is gone.
            r2->ReorderBands();
        }
        form.reset();
    }
}

// Records the bars a frame fills.
class RecordingCanvas : public vp::Canvas {
public:
    // The filled rectangles in call order, which for this frame is top, then right.
    std::vector<QRect> fills;
    void LineTo(int, int) override {}
    void Rectangle(int, int, int, int) override {}
    void Ellipse(int, int, int, int) override {}
    void FillRect(const QRect& rect) override { fills.push_back(rect); }
    int TextWidth(const QString&) override { return 0; }
    int TextHeight(const QString&) override { return 0; }
    void ExtTextOut(int, int, const QString&, const QRect*) override {}
    void TextRect(const QRect&, int, int, const QString&) override {}
    void IntersectClipRect(const QRect&) override {}
    void RemoveClip() override {}
    void StretchDraw(const QRect&, const vp::Picture&) override {}
    // 96 is returned for every capability.
    int DeviceCaps(vp::DeviceCap) const override { return 96; }
};

TEST(Frame, DrawsTheChosenSidesAtTheScaledThickness)
{
    TVmFrame frame(nullptr);
    EXPECT_FALSE(frame.HasLines());
    frame.SetDrawTop(true);
    frame.SetDrawRight(true);
    frame.SetColor(Qt::red);
    EXPECT_TRUE(frame.HasLines());

    const QRect rect(10, 20, 100, 50);  // right edge 110, bottom 70
    struct Case {
        const char* name;
        int width;
        long double scale;  // pixels per 0.1 mm
        int thickness;      // 0: nothing drawn
    };
    // For 3 points at 600 dpi, 3/72 inch is 10.58 tenths of a millimetre, and 10.58 times 600/254
    // gives 25 px. One point on screen gives 1.33, hence 1. A hairline and a tiny scale still draw
    // 1 px.
    const Case cases[] = {
        {"1 point on screen", 1, 96.0L / 254, 1},
        {"3 points at 600 dpi", 3, 600.0L / 254, 25},
        {"hairline at 600 dpi", -1, 600.0L / 254, 1},
        {"1 point tiny scale", 1, 0.001L, 1},
        {"0 points on screen", 0, 96.0L / 254, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame.SetWidth(c.width);
        RecordingCanvas canvas;
        frame.DrawFrame(canvas, rect, c.scale, c.scale);
        if (c.thickness == 0) {
            EXPECT_TRUE(canvas.fills.empty());
            continue;
        }
        ASSERT_EQ(canvas.fills.size(), 2u);
        EXPECT_EQ(canvas.fills[0], QRect(10, 20, 100, c.thickness));
        // The right bar lies inside the rectangle, ending at its right edge of 110.
        EXPECT_EQ(canvas.fills[1], QRect(110 - c.thickness, 20, c.thickness, 50));
        // The sides are filled, so the brush is left clear and the pen is 1 px in the frame
        // colour.
        EXPECT_EQ(canvas.GetBrush().style, vp::BrushStyle::Clear);
        EXPECT_EQ(canvas.GetPen().color, QColor(Qt::red));
        EXPECT_EQ(canvas.GetPen().width, 1);
    }
}

TEST_F(Model, ReferenceTextMeasurement)
{
    vp::FontSpec arial;
    TVellum* report = NewReport();
    // Without a GUI application the width is 0. The application is then created once, with static
    // arguments that must outlive it.
    if (!qGuiApp) {
        EXPECT_EQ(report->ReferenceTextWidth(arial, QStringLiteral("Hello")), 0);
        static int argc = 1;
        static char name[] = "vellum_model_tests";
        static char* argv[] = {name, nullptr};
        new QGuiApplication(argc, argv);  // lives until the process ends
    }
    const int empty = report->ReferenceTextWidth(arial, QString());
    const int hi = report->ReferenceTextWidth(arial, QStringLiteral("Hi"));
    const int hello = report->ReferenceTextWidth(arial, QStringLiteral("Hello world"));
    // An empty string measures 1, not 0.
    EXPECT_EQ(empty, 1);
    EXPECT_GT(hello, hi);
    EXPECT_GT(hi, 1);
    const int line = report->ReferenceTextHeight(arial, QStringLiteral("A"));
    EXPECT_GT(line, 10);
    // Text with a line break measures as one line high, the same as "A".
    EXPECT_EQ(report->ReferenceTextHeight(arial, QStringLiteral("gW\nx")), line);
    vp::FontSpec big = arial;
    big.size = 20;
    EXPECT_GT(report->ReferenceTextHeight(big, QStringLiteral("A")), line);
    // A font of size 0 measures 0.
    big.size = 0;
    EXPECT_EQ(report->ReferenceTextWidth(big, QStringLiteral("A")), 0);
}

}  // namespace
