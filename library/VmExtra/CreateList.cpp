#include "library/VmExtra/VmCreateList.h"

#include "library/VmExtra/VmListBuilder.h"
#include "library/Vellum/Vellum.h"

#include <memory>

void VmCreateList(TCustomVellum*& report, vp::Component* owner, vp::DataSet* dataSet,
                  const QString& title, const std::optional<QStringList>& fields)
{
    // Destroying the builder on the way out, also when building fails, destroys a report it
    // created and has not handed over.
    auto builder = std::make_unique<TVmListBuilder>(owner);
    builder->SetSourceDataSet(dataSet);
    builder->SetHeading(title);
    builder->SetBuiltReport(report);
    if (fields)
        builder->CopyFieldNames(*fields);
    builder->SetBuilt(true);
    if (builder->IsBuilt())
        report = builder->TakeReport();
}
