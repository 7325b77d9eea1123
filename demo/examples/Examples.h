#pragma once

// The example reports of the demonstration. Each is a design file under demo/designs (one
// hidden form holding the report `Vellum1`, its bands, printables and datasets) loaded at run
// time, plus the form's event handlers, which are C++ functions bound to the design by name.
// Datasets read the DBDEMOS alias and are open once a form is loaded, as on a form that has
// just been created.

#include "platform/design/DesignBinding.h"
#include "platform/design/DesignForm.h"

#include <QString>

#include <memory>

class TVellum;

// Offers the handlers of one example form for `form`, the form the design is loaded into; the
// handlers find the form's components by name when they first run.
using VmExampleHandlers = void (*)(vp::design::Handlers& handlers, vp::design::Form* form);

struct VmExampleReport {
    const char* name;       // what the tools call it ("history")
    const char* file;       // its design file in the design folder ("history.vmd")
    const char* formClass;  // the form class the design names ("TfrmHistory")
    VmExampleHandlers handlers;  // nullptr: the form has no code
};

void AddMasterDetailHandlers(vp::design::Handlers& handlers, vp::design::Form* form);
void AddFormLetterHandlers(vp::design::Handlers& handlers, vp::design::Form* form);
void AddNeedDataHandlers(vp::design::Handlers& handlers, vp::design::Form* form);

// Every example, in the order the tools list them.
inline constexpr VmExampleReport kExampleReports[] = {
    {"history", "history.vmd", "TfrmHistory", nullptr},
    {"grouping", "grouping.vmd", "TfrmGrouping", nullptr},
    {"basicmd", "basicmd.vmd", "TfrmBasicMD", nullptr},
    {"masterdetail", "masterdetail.vmd", "TfrmMasterDetail", AddMasterDetailHandlers},
    {"imagelist", "imagelist.vmd", "TfrmImageRpt", nullptr},
    {"exprmemo", "exprmemo.vmd", "TfrmExprmemo", nullptr},
    {"formletter", "formletter.vmd", "TfrmFormLetter", AddFormLetterHandlers},
    {"needdata", "needdata.vmd", "TfrmNeedData", AddNeedDataHandlers},
    {"invoice", "invoice.vmd", "TfrmInvoice", nullptr},
};

// The folder of the example designs: $VELLUM_DESIGN_DIR when set, else the source tree's
// demo/designs.
QString VmExampleDesignDir();

// The example called `name`, or nullptr.
const VmExampleReport* VmFindExample(const QString& name);
// The example whose design names the form class `formClass`, or nullptr.
const VmExampleReport* VmFindExampleForm(const QString& formClass);

// Loads `example`'s design into `form` (errors throw vp::design::DesignError) and returns its
// report `Vellum1`.
TVellum* VmLoadExample(const VmExampleReport& example, vp::design::Form* form);

// Loads the design file at `path` into `form` with the handlers of the example form it names,
// if any: how tools open a design that may be one of the examples.
void VmLoadDesignWithExampleHandlers(const QString& path, vp::design::Form* form);
