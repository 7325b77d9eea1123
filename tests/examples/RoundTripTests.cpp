// Every example design reads back to the very text it was saved as, and a design saved from the
// loaded form loads again into the same form.
#include "tests/examples/ExampleFixture.h"

#include "library/VmDesign/VmDesign.h"

#include <QDir>
#include <QFile>

class ExampleDesign : public ExampleFixture {};

TEST_F(ExampleDesign, LoadThenSaveGivesTheFileBack)
{
    for (const Example& example : kExamples) {
        SCOPED_TRACE(example.name);
        form = std::make_unique<vp::design::Form>();
        Load(example);
        QFile file(QDir(VmExampleDesignDir()).filePath(QString::fromLatin1(example.file)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray saved = VmSaveDesignText(form.get());
        EXPECT_EQ(saved.toStdString(), file.readAll().toStdString());
        // And once more from what was saved, through the handlers of the example's form.
        vp::design::Handlers handlers;
        auto again = std::make_unique<vp::design::Form>();
        if (example.handlers)
            example.handlers(handlers, again.get());
        vp::design::Load(vp::design::Parse(saved, QStringLiteral("saved")), again.get(), handlers,
                         QStringLiteral("saved"));
        EXPECT_EQ(VmSaveDesignText(again.get()).toStdString(), saved.toStdString());
    }
}

// A design written by hand may place printables by pixels alone; and a report saved on its own
// (not on a form) writes what it holds, not its working parts.
TEST_F(ExampleDesign, PixelBoundsAloneAndAReportOnItsOwn)
{
    const QByteArray text = "object Vellum1: TVellum\n"
                            "  object DetailBand1: TVmBand\n"
                            "    BandType = rbDetail\n"
                            "    object VmLabel1: TVmLabel\n"
                            "      Left = 96\n"
                            "      Top = 0\n"
                            "      Width = 60\n"
                            "      Height = 17\n"
                            "      AutoSize = False\n"
                            "    end\n"
                            "  end\n"
                            "end\n";
    VmRegisterDesignClasses();
    auto* report = new TVellum(form.get());
    vp::design::Load(vp::design::Parse(text, QStringLiteral("hand.vmd")), report, {}, QStringLiteral("hand.vmd"));
    auto* label = qobject_cast<TVmLabel*>(report->FindComponent(QStringLiteral("VmLabel1")));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->BoundsRect(), QRect(96, 0, 60, 17));
    // One inch from the band's left edge, in tenths of a millimetre.
    EXPECT_NEAR(double(label->Size()->NativeValue(1)), 254.0, 1e-9);

    const QByteArray saved = VmSaveDesignText(report);
    EXPECT_TRUE(saved.startsWith("object Vellum1: TVellum\n")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("object VmLabel1: TVmLabel")) << saved.toStdString();
}

// A label stored without a caption shows its name; one whose caption was cleared stays empty
// through a save and a load.
TEST_F(ExampleDesign, LabelCaptions)
{
    const QByteArray text = "object Vellum1: TVellum\n"
                            "  object DetailBand1: TVmBand\n"
                            "    BandType = rbDetail\n"
                            "    object VmLabel1: TVmLabel\n"
                            "    end\n"
                            "  end\n"
                            "end\n";
    VmRegisterDesignClasses();
    auto* report = new TVellum(form.get());
    vp::design::Load(vp::design::Parse(text, QStringLiteral("labels.vmd")), report, {}, QStringLiteral("labels.vmd"));
    auto* label = qobject_cast<TVmLabel*>(report->FindComponent(QStringLiteral("VmLabel1")));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->Caption(), QStringLiteral("VmLabel1"));

    label->SetCaption(QString());
    const QByteArray saved = VmSaveDesignText(report);
    auto* again = new TVellum(form.get());
    vp::design::Load(vp::design::Parse(saved, QStringLiteral("saved")), again, {}, QStringLiteral("saved"));
    auto* reread = qobject_cast<TVmLabel*>(again->FindComponent(QStringLiteral("VmLabel1")));
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->Caption(), QString());
    EXPECT_EQ(VmSaveDesignText(again).toStdString(), saved.toStdString());
}
