#pragma once

// Group bands: a header printed whenever the value of an expression changes, with its footer.

#include "platform/core/WatchedRef.h"
#include "library/Vellum/VmBand.h"
#include "library/VmExpr/VmExpr.h"

#include <memory>

// A group header: its expression's change of value starts a new group.
class TVmGroup : public TVmCustomBand {
    Q_OBJECT
    Q_PROPERTY(QString Expression READ Expression WRITE SetExpression)
    Q_PROPERTY(TVmBand* FooterBand READ FooterBand WRITE SetFooterBand)
    Q_PROPERTY(vp::Component* Master READ Master WRITE SetMaster)
    Q_PROPERTY(bool ReprintOnNewPage READ ReprintOnNewPage WRITE SetReprintOnNewPage)
    VM_DEFAULT(Expression, "")
    VM_DEFAULT(FooterBand, "")
    VM_DEFAULT(ReprintOnNewPage, "false")

public:
    explicit TVmGroup(vp::Component* owner);
    ~TVmGroup() override;

    QString Expression() const { return m_expression; }
    void SetExpression(const QString& expression) { m_expression = expression; }
    TVmBand* FooterBand() const { return m_footerBand; }
    // Makes the band a group footer.
    void SetFooterBand(TVmBand* band);
    vp::Component* Master() const { return m_master; }
    // Only a report or a controller band is taken.
    void SetMaster(vp::Component* master);
    bool ReprintOnNewPage() const { return m_reprintOnNewPage; }
    void SetReprintOnNewPage(bool on) { m_reprintOnNewPage = on; }

    void SetOwnerReport(TCustomVellum* report) override;

    // Computes the group's expression during a run.
    TVmEvaluator* GroupEvaluator() const { return m_evaluator.get(); }

protected:
    void Notification(vp::Component* component, vp::Operation operation) override;

private:
    QString m_expression;
    std::unique_ptr<TVmEvaluator> m_evaluator;
    vp::WatchedRef<TVmBand> m_footerBand{this, vp::WatchRelease::Never};
    vp::WatchedRef<vp::Component> m_master{this, vp::WatchRelease::Never};
    bool m_reprintOnNewPage = false;
};
