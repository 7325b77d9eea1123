/*
 * Reads a design file into a tree, and loads such a tree into components without opening the
 * datasets the file stores as open. ReadDesignTree reads at most one byte past the size limit and
 * parses the text. TakeOpenDataSets removes the `Active = True` assignments from dataset blocks
 * and returns the names of those blocks. LoadDesignClosed strips them the same way, makes the root
 * as a report or a form, and loads the tree into it. It keeps pointers to the stripped datasets,
 * so that OpenDataSets can open them later in loading order.
 */
#include "tools/vellum/DesignFile.h"

#include "demo/examples/Examples.h"
#include "library/Vellum/Vellum.h"
#include "library/VmDesign/VmDesign.h"
#include "platform/data/DataSet.h"
#include "platform/design/DesignBinding.h"
#include "platform/design/DesignForm.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

using vp::design::DesignError;
using vp::design::Object;

vp::design::Object ReadDesignTree(const QString& path)
{
    // A folder is refused with its own message, rather than failing at the open.
    if (QFileInfo(path).isDir())
        throw DesignError(path, 0, QStringLiteral("is a folder, not a design file"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DesignError(path, 0, QStringLiteral("cannot open the file: %1").arg(file.errorString()));
    const vp::design::Limits limits;
    // One byte over the limit is enough for the parser to refuse the file as too large.
    const QByteArray text = file.read(limits.maxBytes + 1);
    // A read error is reported on its own. A text that is merely too long is left for the parser
    // to refuse.
    if (file.error() != QFileDevice::NoError)
        throw DesignError(path, 0, QStringLiteral("cannot read the file: %1").arg(file.errorString()));
    return vp::design::Parse(text, path, limits);
}

namespace {

bool IsDataSetClass(const QString& className)
{
    // A class that is not registered is not a dataset.
    const QMetaObject* meta = vp::design::Registry::Global().FindClass(className);
    return meta && meta->inherits(&vp::DataSet::staticMetaObject);
}

bool IsTrue(const vp::design::Value& value)
{
    // The value must be the identifier True in any case, such as TRUE or true. A string "True"
    // does not count.
    return value.kind == vp::design::Value::Kind::Identifier &&
           value.text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

// Loading ends a block's nested blocks before the block itself; the walk follows it.
void TakeOpen(Object& object, QStringList& names, int depth)
{
    // Blocks below the depth limit are not walked, so their datasets are neither stripped nor
    // listed.
    if (depth > vp::design::Limits().maxDepth)
        return;
    // Children are handled before the block itself, so that a nested dataset is listed before the
    // one around it.
    for (Object& child : object.children)
        TakeOpen(child, names, depth + 1);
    if (object.name.isEmpty() || !IsDataSetClass(object.className))
        return;
    auto& props = object.properties;
    const auto active = [](const vp::design::Assignment& a) {
        return a.name.compare(QLatin1String("Active"), Qt::CaseInsensitive) == 0 && IsTrue(a.value);
    };
    // A dataset with no `Active = True` is not listed.
    if (std::find_if(props.begin(), props.end(), active) == props.end())
        return;
    // Every matching assignment is removed, but the name is listed only once, even if `Active =
    // True` was written twice.
    props.erase(std::remove_if(props.begin(), props.end(), active), props.end());
    names << object.name;
}

}  // namespace

QStringList TakeOpenDataSets(vp::design::Object& tree)
{
    // Registration must come first, because IsDataSetClass looks the classes up in the registry.
    VmRegisterDesignClasses();
    QStringList names;
    TakeOpen(tree, names, 0);
    return names;
}

void LoadedDesign::OpenDataSets()
{
    // A QPointer becomes null when its dataset has been deleted, and such a dataset is skipped.
    for (const QPointer<vp::DataSet>& data : closedDataSets)
        if (data)
            data->Open();
}

LoadedDesign LoadDesignClosed(vp::design::Object tree, const QString& path)
{
    VmRegisterDesignClasses();
    // `tree` is this function's own copy, so the caller's tree keeps its `Active` assignments.
    const QStringList open = TakeOpenDataSets(tree);
    const vp::design::Registry& registry = vp::design::Registry::Global();
    LoadedDesign design;
    vp::design::Handlers handlers;
    const QMetaObject* meta = registry.FindClass(tree.className);
    // A top block of a report class becomes the root itself, while any other class is loaded into
    // a Form.
    if (meta && meta->inherits(&TCustomVellum::staticMetaObject)) {
        design.root.reset(registry.Create(tree.className, nullptr));
    } else {
        auto form = std::make_unique<vp::design::Form>();
        // A design of one of the example forms runs with that form's event handlers.
        if (const VmExampleReport* example = VmFindExampleForm(tree.className); example && example->handlers)
            example->handlers(handlers, form.get());
        design.root = std::move(form);
    }
    vp::design::Load(tree, design.root.get(), handlers, path);
    // A name that finds no component, or a component that is not a dataset, is skipped.
    for (const QString& name : open)
        if (auto* data = qobject_cast<vp::DataSet*>(design.root->FindComponent(name)))
            design.closedDataSets.emplace_back(data);
    return design;
}

int CountComponents(const vp::Component* root)
{
    // A design's blocks are all owned by its root; what the components make for themselves
    // (a report's controller) is not the design's.
    const vp::design::Registry& registry = vp::design::Registry::Global();
    int count = 0;
    // Only components whose class has a stored name in the registry are counted.
    for (const vp::Component* c : root->ComponentList())
        if (!registry.StoredName(c->metaObject()).isEmpty())
            ++count;
    return count;
}
