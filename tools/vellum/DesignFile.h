#pragma once

// Opening a design file for the commands that run, check or rewrite it. The datasets a design
// stores as open are read closed and opened by the caller, once it has given them what they
// need (database aliases, parameter values): a query then runs once, with its real values, and
// a command that only checks or rewrites the design never touches a database.

#include "platform/core/Component.h"
#include "platform/design/DesignText.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace vp {
class DataSet;
}

// The tree of the design file at `path`; errors throw vp::design::DesignError naming the file.
vp::design::Object ReadDesignTree(const QString& path);

// Takes `Active = True` out of every named dataset block of `tree` and returns those datasets'
// names in the order loading would have opened them (a block's nested blocks first, siblings in
// the order written).
QStringList TakeOpenDataSets(vp::design::Object& tree);

// A design read into components. The root is a form, or the report itself when the design is a
// report that stands alone.
struct LoadedDesign {
    std::unique_ptr<vp::Component> root;
    // The datasets the design stores as open, still closed, in their opening order.
    std::vector<QPointer<vp::DataSet>> closedDataSets;

    // Opens closedDataSets in order (EDatabaseError on failure).
    void OpenDataSets();
};

// Reads `tree` (as ReadDesignTree gave it) with its stored-open datasets left closed, binding
// the handlers of the example form it names, if any. Errors throw DesignError naming `path`.
LoadedDesign LoadDesignClosed(vp::design::Object tree, const QString& path);

// The components a loaded design holds (its blocks), the root not counted.
int CountComponents(const vp::Component* root);
