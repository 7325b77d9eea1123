/*
 * Checks the defaults of the filter base class, the name, extension and page mode each filter
 * class reports, and the registry of filter classes that the save dialog offers. Components add
 * their filter class to the one application-wide registry when they are created and take it out
 * when they are deleted. The CSV components share one separator and one formula setting, and
 * creating a new CSV component resets both. The registry's dialog text always starts with the VMP
 * entry, followed by one "Name (*.EXT)|*.EXT" pair per entry in registration order. Removal goes
 * by filter name, so a class that reports another class's name removes that class's first entry.
 */
#include "library/VmExport/VmExport.h"

#include <QMetaEnum>
#include <QStringList>
#include <QVariant>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Another class that calls itself by the CSV filter's name.
class RenamedCsvFilter : public TVmCommaSeparatedFilter {
public:
    using TVmCommaSeparatedFilter::TVmCommaSeparatedFilter;
};

// Reports a name that no registered class has, so removing this class must leave the registry
// untouched.
class NamelessFilter : public TVmExportFilter {
public:
    using TVmExportFilter::TVmExportFilter;
    QString FilterName() const override { return QStringLiteral("Nobody registered me"); }
};

// Collects the entry names in index order, which is the order the entries were added, with any
// removals closed up; the tests compare whole lists, so both order and duplicates are checked.
QStringList EntryNames()
{
    QStringList names;
    for (int i = 0; i < ExportFilterLibrary().Count(); ++i)
        names << ExportFilterLibrary().Entry(i).FilterName();
    return names;
}

// The registry puts this entry first, before any registered filter, and it is the whole dialog
// text when nothing is registered.
const QString kVmpEntry = QStringLiteral("Vellum file(*.VMP)|*.VMP");

TEST(ExportFilterBase, DefaultsAndActiveState)
{
    // The base class only keeps the target file name; the name, the description and the empty
    // extension are what a filter that overrides nothing reports.
    TVmExportFilter filter(QStringLiteral("out.dat"));
    EXPECT_EQ(filter.TargetFile(), QStringLiteral("out.dat"));
    EXPECT_EQ(filter.FilterName(), QStringLiteral("Abstract filter"));
    EXPECT_EQ(filter.FilterDescription(), QStringLiteral("Abstract non-working export filter"));
    EXPECT_TRUE(filter.FilterExtension().isEmpty());
    EXPECT_FALSE(filter.FilterVendor().isEmpty());
    EXPECT_FALSE(filter.ContinuousPage());
    EXPECT_EQ(filter.SourceDevice(), nullptr);
    EXPECT_EQ(filter.OwnerReport(), nullptr);
    EXPECT_FALSE(filter.ExportActive());
    // BeginExport alone makes the filter active and EndExport makes it inactive again; the page
    // size and report font passed here are not checked.
    filter.BeginExport(2100, 2970, vp::FontSpec{});
    EXPECT_TRUE(filter.ExportActive());
    filter.EndExport();
    EXPECT_FALSE(filter.ExportActive());
}

// Controls store their alignment by name ("Alignment = taRightJustify"), in this order.
TEST(ExportFilterBase, AlignmentKeepsItsStoredNamesAndOrder)
{
    // valueToKey looks up by value, so these checks pin both each key's spelling and its position;
    // a renamed key would no longer match names already stored.
    const QMetaEnum alignment = QMetaEnum::fromType<TAlignment>();
    EXPECT_STREQ(alignment.valueToKey(0), "taLeftJustify");
    EXPECT_STREQ(alignment.valueToKey(1), "taRightJustify");
    EXPECT_STREQ(alignment.valueToKey(2), "taCenter");
}

TEST(ExportFilterBase, RegisteredNamesExtensionsAndPageModes)
{
    struct Case {
        // A factory that makes a filter of one class for a file name; each case makes one filter
        // and reads back what the class reports about itself.
        TVmExportFilterClass cls;
        const char* name;
        const char* extension;
        const char* description;
        bool continuous;
    };
    const Case cases[] = {
        {VmExportFilterClass<TVmAsciiExportFilter>, "Text file", "TXT", "Text export (ASCII) filter", false},
        {VmExportFilterClass<TVmCommaSeparatedFilter>, "Comma Separated", "CSV", "Comma separated text file", false},
        {VmExportFilterClass<TVmHTMLDocumentFilter>, "HTML document", "HTM", "HTML document for web publishing", true},
        {VmExportFilterClass<TVmAbstractExportFilter>, "VmAbstract", "", "", false},
    };
    for (const Case& c : cases) {
        auto filter = c.cls(QStringLiteral("x"));
        EXPECT_EQ(filter->FilterName(), QString::fromUtf8(c.name));
        EXPECT_EQ(filter->FilterExtension(), QString::fromUtf8(c.extension)) << c.name;
        EXPECT_EQ(filter->FilterDescription(), QString::fromUtf8(c.description)) << c.name;
        // Of these classes, only the HTML filter lays its output out as one continuous page.
        EXPECT_EQ(filter->ContinuousPage(), c.continuous) << c.name;
    }
}

// The registry is the application's one instance, so the component tests run in one sequence.
TEST(ExportFilterLibrary, ComponentsRegisterWhileTheyExist)
{
    // ASSERT rather than EXPECT, because every count below assumes that no other component
    // registered first.
    ASSERT_EQ(ExportFilterLibrary().Count(), 0);
    EXPECT_EQ(ExportFilterLibrary().DialogFilterText(), kVmpEntry);

    // The separator is "," before any CSV component exists.
    EXPECT_EQ(VmCsvSeparator(), QLatin1Char(','));

    vp::Component form;
    // Each component registers when it is created, so the two CSV components give two equal
    // entries side by side.
    auto* text = new TVmTextFilter(&form);
    auto* csv1 = new TVmCSVFilter(&form);
    auto* csv2 = new TVmCSVFilter(&form);
    new TVmHTMLFilter(&form);
    EXPECT_EQ(EntryNames(), (QStringList{QStringLiteral("Text file"), QStringLiteral("Comma Separated"),
                                         QStringLiteral("Comma Separated"), QStringLiteral("HTML document")}));
    EXPECT_EQ(ExportFilterLibrary().DialogFilterText(),
              kVmpEntry + QStringLiteral("|Text file (*.TXT)|*.TXT|Comma Separated (*.CSV)|*.CSV"
                                         "|Comma Separated (*.CSV)|*.CSV|HTML document (*.HTM)|*.HTM"));

    // An entry creates a filter of its class for the file it is given.
    auto created = ExportFilterLibrary().Entry(3).CreateFilter(QStringLiteral("doc.htm"));
    // Entry 3 is the HTML one because entries keep the order in which the components were created.
    EXPECT_NE(dynamic_cast<TVmHTMLDocumentFilter*>(created.get()), nullptr);
    EXPECT_EQ(created->TargetFile(), QStringLiteral("doc.htm"));

    // The separator is one value for every CSV component, stored as a published property.
    csv1->SetSeparator(QLatin1Char(';'));
    EXPECT_EQ(csv2->Separator(), QLatin1Char(';'));
    // Reading through Qt's property system gives the same value as the getter.
    EXPECT_EQ(csv2->property("Separator").value<QChar>(), QLatin1Char(';'));
    EXPECT_EQ(VmCsvSeparator(), QLatin1Char(';'));

    // So is the formula protection, off unless set; filters made afterwards take it.
    EXPECT_FALSE(csv2->property("FormulasAsText").toBool());
    // QObject::setProperty returns true only for a declared property, not for a new dynamic one,
    // so true here shows that FormulasAsText is declared.
    EXPECT_TRUE(csv1->setProperty("FormulasAsText", true));
    EXPECT_TRUE(csv2->FormulasAsText());
    EXPECT_TRUE(TVmCommaSeparatedFilter(QStringLiteral("out.csv")).FormulasAsText());

    // Deleting one of the two CSV components takes out exactly one "Comma Separated" entry, and
    // the other stays.
    delete csv1;
    EXPECT_EQ(EntryNames(), (QStringList{QStringLiteral("Text file"), QStringLiteral("Comma Separated"),
                                         QStringLiteral("HTML document")}));
    delete text;
    EXPECT_EQ(EntryNames(), (QStringList{QStringLiteral("Comma Separated"), QStringLiteral("HTML document")}));

    // Creating a CSV component resets the shared separator and the formula protection.
    auto* csv3 = new TVmCSVFilter(&form);
    // csv2's separator was set to ';' above and goes back to ',' because the setting is shared by
    // all CSV components.
    EXPECT_EQ(csv2->Separator(), QLatin1Char(','));
    EXPECT_FALSE(csv2->FormulasAsText());
    delete csv3;
    delete csv2;
    // The HTML component was never deleted, so its entry is still registered here.
    EXPECT_EQ(EntryNames(), QStringList{QStringLiteral("HTML document")});
}

TEST(ExportFilterLibrary, RemovalMatchesTheFirstEntryByName)
{
    // A library of its own, so this test leaves the application's registry alone.
    TVmExportFilterLibrary library;
    library.AddFilter(VmExportFilterClass<TVmHTMLDocumentFilter>);
    library.AddFilter(VmExportFilterClass<TVmCommaSeparatedFilter>);
    library.AddFilter(VmExportFilterClass<TVmAsciiExportFilter>);
    library.AddFilter(VmExportFilterClass<TVmCommaSeparatedFilter>);

    // No entry is named "Nobody registered me", so nothing is removed and the count stays 4.
    library.RemoveFilter(VmExportFilterClass<NamelessFilter>);
    EXPECT_EQ(library.Count(), 4);

    // A different class with the same name takes out the first CSV entry.
    library.RemoveFilter(VmExportFilterClass<RenamedCsvFilter>);
    ASSERT_EQ(library.Count(), 3);
    EXPECT_EQ(library.Entry(0).FilterName(), QStringLiteral("HTML document"));
    EXPECT_EQ(library.Entry(1).FilterName(), QStringLiteral("Text file"));
    EXPECT_EQ(library.Entry(2).FilterName(), QStringLiteral("Comma Separated"));
    // The CSV entry that remains is the one added last, still with its own class, which shows that
    // removal compares names and not classes.
    EXPECT_EQ(library.Entry(2).EntryClass(), VmExportFilterClass<TVmCommaSeparatedFilter>);
    EXPECT_EQ(library.DialogFilterText(),
              kVmpEntry + QStringLiteral("|HTML document (*.HTM)|*.HTM|Text file (*.TXT)|*.TXT"
                                         "|Comma Separated (*.CSV)|*.CSV"));
}

}  // namespace
