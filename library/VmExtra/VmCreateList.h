#pragma once

// One call from a dataset to a list report.

#include <QString>
#include <QStringList>

#include <optional>

class TCustomVellum;

namespace vp {
class Component;
class DataSet;
}  // namespace vp

// Builds a list report of `dataSet` (TVmListBuilder): one column per field of `fields`, in
// that order, or per visible field when there is no list.
//
// With `report` null, a new report (a TVellum) owned by `owner` is built with `title` centred
// in its title band and the page number in its page footer, and `report` receives it; with no
// owner the caller frees it. With `report` given, the columns are added to it and it gets no
// title or page footer.
//
// A failure (a name of `fields` the dataset lacks raises the dataset's error) passes to the
// caller: a report this call created is destroyed and `report` keeps what it held; a report
// the caller gave stays, possibly with some of the columns. Without a dataset nothing is built.
void VmCreateList(TCustomVellum*& report, vp::Component* owner, vp::DataSet* dataSet,
                  const QString& title, const std::optional<QStringList>& fields = std::nullopt);
