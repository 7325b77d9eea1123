#pragma once

// The skeleton of a report built in code: a report with an optional centred title and a page
// footer that numbers the pages. Derived builders fill in the body.

#include "library/Vellum/VmReportTypes.h"
#include "platform/core/Component.h"
#include "platform/core/WatchedRef.h"

#include <QString>

#include <memory>

class TCustomVellum;

namespace vp {
class Font;
}

// Builds a report, or adds to one the caller gives, and holds it until TakeReport hands it over.
// A report the builder created is destroyed with the builder unless it was taken; a report the
// caller gave is never destroyed by the builder, whatever happens.
class TVmBuilder : public vp::Component {
    Q_OBJECT

public:
    explicit TVmBuilder(vp::Component* owner = nullptr);
    ~TVmBuilder() override;

    // The report being built: the one the builder created or the one given with
    // SetBuiltReport; none once it has been taken or destroyed.
    TCustomVellum* BuiltReport() const { return m_report; }
    // A report of the caller's to add to instead of creating one (none: create one). Ignored
    // while built.
    void SetBuiltReport(TCustomVellum* report);
    bool IsBuilt() const { return m_built; }
    // The font of a report the builder creates: "Arial" at 8 points, so that a built layout is
    // the same on every machine.
    vp::Font* BaseFont() const { return m_baseFont.get(); }
    TPrinterOrientation PageOrientation() const { return m_orientation; }
    // Stored; a built report's page takes it at once.
    virtual void SetPageOrientation(TPrinterOrientation orientation);
    QString Heading() const { return m_heading; }
    // Stored for the title a build adds; a built report takes it as its ReportTitle.
    virtual void SetHeading(const QString& heading);
    // True builds (BuildReport); false destroys a report the builder created and forgets one
    // it was given. Nothing when already in that state.
    virtual void SetBuilt(bool built);
    // Hands over the built report, which the builder then forgets; none when not built.
    TCustomVellum* TakeReport();
    // Names every unnamed component owned by the report's owner (or by the report when it has
    // none) after its class: "VmLabel1", "VmLabel2", ...
    void NameUnnamedComponents();

protected:
    // Creates the report unless one was given: page orientation, base font, title band with
    // the heading, page footer with the page number.
    virtual void BuildReport();
    void Notification(vp::Component* component, vp::Operation operation) override;

private:
    // Destroys the report when the builder created it; forgets it either way.
    void ReleaseReport();

    vp::WatchedRef<TCustomVellum> m_report{this};
    bool m_ownsReport = false;
    bool m_built = false;
    std::unique_ptr<vp::Font> m_baseFont;
    TPrinterOrientation m_orientation = poPortrait;
    QString m_heading;
};
