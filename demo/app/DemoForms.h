#pragma once

// The demo's hidden report forms: one per example design, each holding its report Vellum1,
// loaded at start in the order the application creates its forms and kept until it exits.

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TVellum;

namespace vp::design {
class Form;
}

class TDemoReportForms {
public:
    // Loads every form. A form whose design or data cannot be loaded is left out; its error
    // is kept for when its report is asked for.
    TDemoReportForms();
    ~TDemoReportForms();

    // The report of the form of class `formClass` ("TfrmGrouping"); null when it did not load.
    TVellum* Report(const QString& formClass) const;
    // Why that form did not load; empty when it did.
    QString LoadError(const QString& formClass) const;
    // The load errors of all forms, each naming its form.
    QStringList LoadErrors() const;

    // The form classes, in the order the application creates them.
    static const QStringList& FormClasses();

private:
    struct Entry {
        QString formClass;
        std::unique_ptr<vp::design::Form> form;
        TVellum* report = nullptr;
        QString error;
    };
    const Entry* Find(const QString& formClass) const;
    std::vector<Entry> m_forms;
};
