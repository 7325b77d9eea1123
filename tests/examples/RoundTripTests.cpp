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
