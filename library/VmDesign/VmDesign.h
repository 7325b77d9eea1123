#pragma once

// Stored report designs: the library's classes as designs hold them, and loading and saving
// design files (".vmd", the text form of platform/design).

#include "platform/design/DesignBinding.h"
#include "platform/design/DesignForm.h"

#include <QString>
#include <QStringList>

#include <memory>

class TCustomVellum;

// Registers every class, event and extra stored value of the library with the global design
// registry: reports, bands, printables, datasets (queries, tables, data sources, memory data),
// export filter components and composite reports. Safe to call more than once, from any thread.
void VmRegisterDesignClasses();

// A design file read into a new form (errors throw vp::design::DesignError naming the file and
// line). The form owns everything the design holds.
std::unique_ptr<vp::design::Form> VmLoadDesign(const QString& path, const vp::design::Handlers& handlers = {});
// The same from text in memory; `name` stands for the file in errors.
std::unique_ptr<vp::design::Form> VmLoadDesignText(const QByteArray& text, const QString& name,
                                                  const vp::design::Handlers& handlers = {});

// The text of `root`'s design: a form, or a report that stands alone.
QByteArray VmSaveDesignText(const vp::Component* root);
// Writes the design file whole or not at all.
void VmSaveDesign(const vp::Component* root, const QString& path);

// The reports of a form, in the order it holds them.
QList<TCustomVellum*> VmDesignReports(const vp::Component* form);
// The report called `name` (without regard to case), or the form's only report when `name` is
// empty; nullptr when there is no such report or the choice is not clear.
TCustomVellum* VmFindDesignReport(const vp::Component* form, const QString& name = {});
