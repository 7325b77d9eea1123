#pragma once

// The example reports of the demonstration, each built in code as its form holds it: the
// report `Vellum1`, its bands, printables and datasets, all owned by `form`. Datasets read the
// DBDEMOS alias and are open on return, as on a form that has just been created. Sizes are
// stored exactly as the designs give them (pixels at 96 per inch, times 254/96), so the pages
// do not depend on the screen the builder runs on.

class TVellum;

namespace vp {
class Component;
}

// The version history: one memo in a detail band, printed once without a dataset.
TVellum* BuildHistory(vp::Component* form);

// Orders of the customers whose company starts with "A", their items in a sub-detail, with
// item quantities totalled per order, per customer and overall.
TVellum* BuildGrouping(vp::Component* form);

// Customers in company order, their orders grouped by payment terms, and a total of the
// orders' item totals per customer.
TVellum* BuildBasicMasterDetail(vp::Component* form);

// Customers with their orders and the orders' items, two nesting levels whose event handlers
// move the customer block between bands, show an order's number and date only on its first
// item row and shade the item rows alternately.
TVellum* BuildMasterDetail(vp::Component* form);

// Every example above by the name the tools know it by, in the order they are listed.
struct VmExampleReport {
    const char* name;
    TVellum* (*build)(vp::Component* form);
};
inline constexpr VmExampleReport kExampleReports[] = {{"history", BuildHistory},
                                                       {"grouping", BuildGrouping},
                                                       {"basicmd", BuildBasicMasterDetail},
                                                       {"masterdetail", BuildMasterDetail}};
