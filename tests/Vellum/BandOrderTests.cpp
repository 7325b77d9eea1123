/*
 * Uses ReportFixture to test how a report orders its bands by type and by group, sub-detail and
 * child relations rather than by creation order. It also checks which bands the controller treats
 * as header, detail and footer, and how ArrangeBands and page columns set band positions and
 * widths in pixels and in report units.
 */
#include "tests/Vellum/Fixtures.h"

#include <cmath>

namespace {

using BandOrder = ReportFixture;
using Names = std::vector<std::string>;

TEST_F(BandOrder, StandardReportReadsTopToBottom)
{
    TVellum* report = NewReport();
    // Created out of order on purpose: the order comes from the types and relations.
    TVmBand* summary = NewBand(report, "Summary", rbSummary);
    TVmBand* footer = NewBand(report, "PageFooter", rbPageFooter);
    TVmBand* detail = NewBand(report, "Detail", rbDetail);
    TVmBand* groupFooter = NewBand(report, "GroupFooter", rbGroupFooter);
    auto* group = NewBand<TVmGroup>(report, "Group");
    group->SetFooterBand(groupFooter);
    NewBand(report, "ColumnHeader", rbColumnHeader);
    NewBand(report, "Title", rbTitle);
    NewBand(report, "PageHeader", rbPageHeader);
    detail->SetHasChild(true);
    detail->ChildBand()->SetName(QStringLiteral("DetailChild"));

    // Page header, title and column header come first, then the group opening, the detail with its
    // child, the group's footer, the summary, and last the page footer.
    EXPECT_EQ(OrderNames(report), (Names{"PageHeader", "Title", "ColumnHeader", "Group", "Detail",
                                         "DetailChild", "GroupFooter", "Summary", "PageFooter"}));
    EXPECT_EQ(group->Master(), report);
    EXPECT_EQ(report->Controller()->GroupChain(), std::vector<TVmGroup*>{group});
    EXPECT_EQ(report->Controller()->HeaderBand(), report->Bands()->BandByIndex(1));
    EXPECT_EQ(report->Controller()->DetailBand(), detail);
    // The summary, not the page footer, is the report's footer band.
    EXPECT_EQ(report->Controller()->FooterBand(), summary);
    // Created only so that the page footer takes part in the ordering.
    Q_UNUSED(footer);
}

TEST_F(BandOrder, GroupsNestOutermostFirstAndCloseInnermostFirst)
{
    TVellum* report = NewReport();
    auto* outer = NewBand<TVmGroup>(report, "Outer");
    auto* inner = NewBand<TVmGroup>(report, "Inner");
    TVmBand* innerFooter = NewBand(report, "InnerFooter", rbGroupFooter);
    TVmBand* outerFooter = NewBand(report, "OuterFooter", rbGroupFooter);
    NewBand(report, "Detail", rbDetail);
    // Linking the footers after all the bands exist still reorders them: the innermost group
    // closes first.
    outer->SetFooterBand(outerFooter);
    inner->SetFooterBand(innerFooter);
    EXPECT_EQ(OrderNames(report),
              (Names{"Outer", "Inner", "Detail", "InnerFooter", "OuterFooter"}));

    // A group without a footer band is skipped among the footers.
    inner->SetFooterBand(nullptr);
    // InnerFooter is no longer any group's footer and drops behind OuterFooter.
    EXPECT_EQ(OrderNames(report),
              (Names{"Outer", "Inner", "Detail", "OuterFooter", "InnerFooter"}));
}

TEST_F(BandOrder, SubDetailsBeforeAndAfterTheDetail)
{
    TVellum* report = NewReport();
    NewBand(report, "Title", rbTitle);
    NewBand(report, "Detail", rbDetail);
    auto* after = NewBand<TVmSubDetail>(report, "After");
    auto* before = NewBand<TVmSubDetail>(report, "Before");
    // Enabling a header and footer on the sub-detail creates bands of the group header and group
    // footer types, as checked below.
    before->Bands()->SetHasHeader(true);
    before->Bands()->SetHasFooter(true);
    before->HeaderBand()->SetName(QStringLiteral("BeforeHeader"));
    before->FooterBand()->SetName(QStringLiteral("BeforeFooter"));
    // Printing before moves the sub-detail, together with its header and footer, ahead of the
    // detail.
    before->SetPrintBefore(true);
    NewBand(report, "Summary", rbSummary);

    EXPECT_EQ(before->Master(), report);
    EXPECT_EQ(before->HeaderBand()->BandType(), rbGroupHeader);
    EXPECT_EQ(before->FooterBand()->BandType(), rbGroupFooter);
    EXPECT_EQ(OrderNames(report), (Names{"Title", "BeforeHeader", "Before", "BeforeFooter",
                                         "Detail", "After", "Summary"}));

    // A sub-detail of a sub-detail follows its master's band.
    auto* nested = NewBand<TVmSubDetail>(report, "Nested");
    nested->SetMaster(after);
    EXPECT_EQ(OrderNames(report), (Names{"Title", "BeforeHeader", "Before", "BeforeFooter",
                                         "Detail", "After", "Nested", "Summary"}));

    // Turning the header off deletes the band, so HeaderBand() becomes null and the band leaves
    // the order.
    before->Bands()->SetHasHeader(false);
    EXPECT_EQ(before->HeaderBand(), nullptr);
    EXPECT_EQ(OrderNames(report), (Names{"Title", "Before", "BeforeFooter", "Detail", "After",
                                         "Nested", "Summary"}));
}

TEST_F(BandOrder, UnrelatedBandsComeLast)
{
    TVellum* report = NewReport();
    NewBand(report, "Overlay", rbOverlay);
    NewBand(report, "Detail", rbDetail);
    NewBand(report, "SecondDetail", rbDetail);
    NewBand(report, "PageFooter", rbPageFooter);
    NewBand(report, "PageHeader", rbPageHeader);
    // Overlay and the second detail band relate to nothing and follow the page footer in creation
    // order.
    EXPECT_EQ(OrderNames(report),
              (Names{"PageHeader", "Detail", "PageFooter", "Overlay", "SecondDetail"}));
    // Only the first detail band is the report's detail.
    EXPECT_EQ(report->Bands()->BandByIndex(4)->Name(), QStringLiteral("Detail"));
}

TEST_F(BandOrder, ChangingATypeReorders)
{
    TVellum* report = NewReport();
    TVmBand* a = NewBand(report, "A", rbDetail);
    NewBand(report, "B", rbTitle);
    EXPECT_EQ(OrderNames(report), (Names{"B", "A"}));
    // Changing the type alone moves the band to the front, without recreating it.
    a->SetBandType(rbPageHeader);
    EXPECT_EQ(OrderNames(report), (Names{"A", "B"}));
}

TEST_F(BandOrder, BandsArePlacedOneBelowTheOther)
{
    UseMetric();
    TVellum* report = NewReport();
    TVmBand* header = NewBand(report, "PageHeader", rbPageHeader);
    TVmBand* detail = NewBand(report, "Detail", rbDetail);
    header->SetHeight(30);
    detail->SetHeight(50);
    // A new height alone does not move the bands below; the next arrangement does.
    EXPECT_EQ(detail->Top(), 38 + 40);
    report->ArrangeBands();
    // 100 tenths of a millimetre divided by 254/96 tenths per pixel is 37.8, which rounds to 38
    // pixels for both the left and top margins.
    const int left = int(std::nearbyint(100 / (254.0 / 96)));  // 10 mm margins
    EXPECT_EQ(header->Left(), left);
    EXPECT_EQ(header->Top(), left);
    EXPECT_EQ(detail->Left(), left);
    // The detail sits directly below the 30-pixel header.
    EXPECT_EQ(detail->Top(), left + 30);
    EXPECT_EQ(detail->Height(), 50);
}

TEST_F(BandOrder, TwoColumnsGiveColumnBandsHalfThePrintableWidth)
{
    UseMetric();
    TVellum* report = NewReport();
    TVmPage* page = report->Page();
    TVmBand* header = NewBand(report, "PageHeader", rbPageHeader);
    TVmBand* detail = NewBand(report, "Detail", rbDetail);
    header->SetHasChild(true);
    TVmChildBand* headerChild = header->ChildBand();
    page->SetColumnSpace(5);
    page->SetColumns(2);

    // 794 pixels of page, 76 of margins, 19 of column space at 96 pixels per inch.
    EXPECT_EQ(header->Width(), 718);
    // Two columns share 718 - 19 = 699 pixels, 349.5 each, which the arrangement makes 349.
    EXPECT_EQ(detail->Width(), 349);
    // A child band spans the full width like its page header parent, not the column width.
    EXPECT_EQ(headerChild->Width(), 718);
    report->SetUnits(TVmUnit::MM);
    // 794 pixels is about 210 mm, so 718 is 190 mm; the 0.27 mm tolerance is about one pixel at 96
    // per inch (25.4 / 96 = 0.265 mm).
    EXPECT_NEAR(double(header->Size()->Width()), 190.0, 0.27);
    EXPECT_NEAR(double(detail->Size()->Width()), (190.0 - 5.0) / 2, 0.27);

    // The arrangement follows the zoom within a pixel's rounding.
    report->SetZoom(200);
    // At 200% zoom a pixel is about 0.132 mm, so the tolerance halves.
    EXPECT_NEAR(double(detail->Size()->Width()), (190.0 - 5.0) / 2, 0.14);

    // A child whose parent band is gone is a column band.
    delete header;
    EXPECT_EQ(headerChild->ParentBand(), nullptr);
    // Once its parent is deleted, the child takes the detail's column width of 349 pixels.
    EXPECT_EQ(headerChild->Width(), detail->Width());
}

}  // namespace
