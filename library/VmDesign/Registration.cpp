/*
 * Fills the global design registry with the report, band, printable and export filter classes
 * under their stored names, the events designs may bind, and the extras for size objects,
 * expression environments and label captions, then adds the data classes from DataDesign.cpp.
 * VmRegisterDesignClasses guards this with std::call_once, so every load and save can call it
 * first and registration still runs a single time, even across threads. Each extra's read lambda
 * throws std::invalid_argument on a value of the wrong shape.
 */
#include "library/VmDesign/VmDesign.h"
#include "library/VmDesign/VmDesign_p.h"

#include "library/Vellum/Vellum.h"
#include "library/VmCtrls/VmCtrls.h"
#include "library/VmExtra/VmExtra.h"
#include "library/VmExport/VmCSVFilter.h"
#include "library/VmExport/VmHTMLFilter.h"
#include "library/VmExport/VmPDFFilter.h"
#include "library/VmExport/VmTextFilter.h"
#include "library/VmExport/VmXLSXFilter.h"
#include "library/VmExpr/VmEvEnvironment.h"
#include "platform/data/MemoryDataSet.h"
#include "platform/data/Query.h"
#include "platform/data/Table.h"

#include <cmath>
#include <mutex>
#include <stdexcept>

using vp::design::ExtraProperty;
using vp::design::Registry;
using vp::design::Value;

namespace {

// The size objects' stored values: exactly as many finite numbers as the object holds, or
// the design is refused (a short list would leave the rest of a page or band as it was).
ExtraProperty SizeValues()
{
    ExtraProperty extra;
    extra.name = QStringLiteral("Values");
    // Everything is checked before SetValues, so a refused list leaves the object unchanged. Any
    // element that is not a number becomes NaN and fails the finiteness test. A magnitude above
    // 1e7 is refused: 250 passes, 12500000 does not.
    extra.read = [](QObject* object, const Value& value) {
        auto* size = static_cast<TVmUnitBase*>(object);
        if (value.kind != Value::Kind::List)
            throw std::invalid_argument("expected a list of numbers");
        if (int(value.elements.size()) != size->ValueCount())
            throw std::invalid_argument(QStringLiteral("expected %1 numbers, found %2")
                                            .arg(size->ValueCount())
                                            .arg(value.elements.size())
                                            .toStdString());
        QList<double> values;
        for (const Value& e : value.elements) {
            const double v = e.kind == Value::Kind::Integer ? double(e.integer)
                             : e.kind == Value::Kind::Float ? e.number
                                                            : NAN;
            if (!std::isfinite(v) || std::fabs(v) > 1e7)
                throw std::invalid_argument("expected numbers of tenths of a millimetre");
            values << v;
        }
        size->SetValues(values);
    };
    // Always writes the list, and always as Real even for whole numbers; the read side takes both
    // kinds.
    extra.write = [](const QObject* object) -> std::optional<Value> {
        std::vector<Value> list;
        for (double d : static_cast<const TVmUnitBase*>(object)->Values())
            list.push_back(Value::Real(d));
        return Value::ListOf(std::move(list));
    };
    return extra;
}

// The named expressions: one text per name, read after the names.
ExtraProperty EnvironmentData()
{
    ExtraProperty extra;
    extra.name = QStringLiteral("DATA");
    // The count is compared with the names already held. With three names and two texts, for
    // example, the read throws "2 expressions for 3 names in Strings". With no names, any nonempty
    // list is refused.
    extra.read = [](QObject* object, const Value& value) {
        auto* env = static_cast<TVmEvEnvironment*>(object);
        if (value.kind != Value::Kind::List)
            throw std::invalid_argument("expected a list of strings");
        QStringList texts;
        for (const Value& e : value.elements) {
            if (e.kind != Value::Kind::String)
                throw std::invalid_argument("expected a list of strings");
            texts << e.text;
        }
        if (texts.size() != env->Strings().size())
            throw std::invalid_argument(QStringLiteral("%1 expressions for %2 names in Strings")
                                            .arg(texts.size())
                                            .arg(env->Strings().size())
                                            .toStdString());
        env->SetData(texts);
    };
    // Always writes the list, even an empty one.
    extra.write = [](const QObject* object) -> std::optional<Value> {
        std::vector<Value> list;
        for (const QString& s : static_cast<const TVmEvEnvironment*>(object)->Data())
            list.push_back(Value::Str(s));
        return Value::ListOf(std::move(list));
    };
    return extra;
}

// A label's caption is always written, an empty one too: a label read without a caption
// takes its name as caption, so leaving an empty one out would not read back as empty.
ExtraProperty LabelCaption()
{
    ExtraProperty extra;
    extra.name = QStringLiteral("Caption");
    // Only a string is accepted. The write side never returns nullopt, which is what keeps an
    // empty caption in the design.
    extra.read = [](QObject* object, const Value& value) {
        if (value.kind != Value::Kind::String)
            throw std::invalid_argument("expected a string");
        static_cast<TVmLabel*>(object)->SetCaption(value.text);
    };
    extra.write = [](const QObject* object) -> std::optional<Value> {
        return Value::Str(static_cast<const TVmLabel*>(object)->Caption());
    };
    return extra;
}

// Runs only through the call_once in VmRegisterDesignClasses.
void RegisterOnce()
{
    Registry& r = Registry::Global();

    r.AddClass<TVellum>(QStringLiteral("TVellum"));
    r.AddClass<TVmBand>(QStringLiteral("TVmBand"));
    r.AddClass<TVmChildBand>(QStringLiteral("TVmChildBand"));
    r.AddClass<TVmGroup>(QStringLiteral("TVmGroup"));
    r.AddClass<TVmSubDetail>(QStringLiteral("TVmSubDetail"));
    r.AddClass<TVmCompositeReport>(QStringLiteral("TVmCompositeReport"));
    r.AddClass<TVmLabel>(QStringLiteral("TVmLabel"));
    r.AddClass<TVmMemo>(QStringLiteral("TVmMemo"));
    r.AddClass<TVmDBText>(QStringLiteral("TVmDBText"));
    r.AddClass<TVmSysData>(QStringLiteral("TVmSysData"));
    r.AddClass<TVmExpr>(QStringLiteral("TVmExpr"));
    r.AddClass<TVmExprMemo>(QStringLiteral("TVmExprMemo"));
    r.AddClass<TVmShape>(QStringLiteral("TVmShape"));
    r.AddClass<TVmDBImage>(QStringLiteral("TVmDBImage"));
    r.AddClass<TVmBarcode>(QStringLiteral("TVmBarcode"));
    r.AddClass<TVmDBBarcode>(QStringLiteral("TVmDBBarcode"));
    r.AddClass<TVmTextFilter>(QStringLiteral("TVmTextFilter"));
    r.AddClass<TVmCSVFilter>(QStringLiteral("TVmCSVFilter"));
    r.AddClass<TVmHTMLFilter>(QStringLiteral("TVmHTMLFilter"));
    r.AddClass<TVmXLSXFilter>(QStringLiteral("TVmXLSXFilter"));
    r.AddClass<TVmPDFFilter>(QStringLiteral("TVmPDFFilter"));

    // BeforePrint and AfterPrint are registered both here and for TVmCustomBand below, each with
    // its own event type and member.
    r.AddEvent<TCustomVellum, TVmReportBeforePrintEvent>(QStringLiteral("BeforePrint"), &TCustomVellum::BeforePrint);
    r.AddEvent<TCustomVellum, TVmAfterPrintEvent>(QStringLiteral("AfterPrint"), &TCustomVellum::AfterPrint);
    r.AddEvent<TCustomVellum, TVmAfterPreviewEvent>(QStringLiteral("AfterPreview"), &TCustomVellum::AfterPreview);
    r.AddEvent<TCustomVellum, TVmNotifyEvent>(QStringLiteral("OnStartPage"), &TCustomVellum::OnStartPage);
    r.AddEvent<TCustomVellum, TVmNotifyEvent>(QStringLiteral("OnEndPage"), &TCustomVellum::OnEndPage);
    r.AddEvent<TCustomVellum, TVmOnNeedDataEvent>(QStringLiteral("OnNeedData"), &TCustomVellum::OnNeedData);
    r.AddEvent<TCustomVellum, TNotifyEvent>(QStringLiteral("OnPreview"), &TCustomVellum::OnPreview);
    r.AddEvent<TVmCustomBand, TVmBandBeforePrintEvent>(QStringLiteral("BeforePrint"), &TVmCustomBand::BeforePrint);
    r.AddEvent<TVmCustomBand, TVmBandAfterPrintEvent>(QStringLiteral("AfterPrint"), &TVmCustomBand::AfterPrint);
    r.AddEvent<TVmCustomLabel, TVmLabelOnPrintEvent>(QStringLiteral("OnPrint"), &TVmCustomLabel::OnPrint);
    r.AddEvent<TVmCompositeReport, TNotifyEvent>(QStringLiteral("OnAddReports"), &TVmCompositeReport::OnAddReports);
    r.AddEvent<TVmCompositeReport, TNotifyEvent>(QStringLiteral("OnFinished"), &TVmCompositeReport::OnFinished);

    // Each extra is keyed by the metaobject of the class that holds the value.
    r.AddExtra(&TVmUnitBase::staticMetaObject, SizeValues());
    r.AddExtra(&TVmEvEnvironment::staticMetaObject, EnvironmentData());
    r.AddExtra(&TVmLabel::staticMetaObject, LabelCaption());

    // The data classes and their extras are added last.
    vmdesign::RegisterDataClasses(r);
}

}  // namespace

void VmRegisterDesignClasses()
{
    static std::once_flag once;
    // Concurrent callers wait until the first call finishes. If RegisterOnce throws, the flag
    // stays unset, and the next call runs it again.
    std::call_once(once, RegisterOnce);
}
