/*
 * Prints the value of an expression as a label, formatted by a mask, and can total that value over
 * the records of a master component. The control owns its evaluator through a unique_ptr and lends
 * it out only as a raw pointer. The master is held through a WatchedRef tied to the control.
 * Besides the usual BeginPrinting, PrintAt and EndPrinting calls, the control takes report
 * notifications as a sender and an integer code.
 */
#pragma once

// Expressions: the value of an expression, with totals over the records of its master.

#include "platform/core/WatchedRef.h"
#include "library/VmCtrls/VmLabel.h"
#include "library/VmExpr/VmExpr.h"

#include <memory>

// The value of an expression, formatted by a mask; totals over the records of its master.
class TVmExpr : public TVmCustomLabel {
    Q_OBJECT
    Q_PROPERTY(VmAlignment::TAlignment Alignment READ Alignment WRITE SetAlignment)
    Q_PROPERTY(bool AlignToBand READ AlignToBand WRITE SetAlignToBand)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    Q_PROPERTY(bool AutoStretch READ AutoStretch WRITE SetAutoStretch)
    Q_PROPERTY(VmCtrls::TBiDiMode BiDiMode READ BiDiMode WRITE SetBiDiMode)
    Q_PROPERTY(bool ParentBiDiMode READ ParentBiDiMode WRITE SetParentBiDiMode)
    Q_PROPERTY(vp::Font* Font READ Font)
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)
    Q_PROPERTY(vp::Component* Master READ Master WRITE SetMaster)
    Q_PROPERTY(bool ParentFont READ ParentFont WRITE SetParentFont)
    Q_PROPERTY(bool ResetAfterPrint READ ResetAfterPrint WRITE SetResetAfterPrint)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
    Q_PROPERTY(QString Expression READ Expression WRITE SetExpression)
    Q_PROPERTY(QString Mask READ Mask WRITE SetMask)
    VM_DEFAULT(AutoSize, "true")
    VM_DEFAULT(AutoStretch, "false")
    VM_DEFAULT(Master, "")
    VM_DEFAULT(ResetAfterPrint, "false")
    VM_DEFAULT(Transparent, "false")
    VM_DEFAULT(WordWrap, "true")
    VM_DEFAULT(Expression, "")
    VM_DEFAULT(Mask, "")
    VM_DEFAULT(Alignment, "taLeftJustify")
    VM_DEFAULT(AlignToBand, "false")
    VM_DEFAULT(BiDiMode, "bdLeftToRight")
    VM_DEFAULT(ParentBiDiMode, "true")
    VM_DEFAULT(Color, "#ffffff")
    VM_DEFAULT(ParentFont, "true")

public:
    explicit TVmExpr(vp::Component* owner);
    ~TVmExpr() override;

    QString Expression() const { return m_expression; }
    void SetExpression(const QString& expression);
    QString Mask() const { return m_mask; }
    void SetMask(const QString& mask);
    // The master is any component, not only a dataset, and it is not owned by this control.
    vp::Component* Master() const { return m_master; }
    void SetMaster(vp::Component* master);
    bool ResetAfterPrint() const { return m_resetAfterPrint; }
    // A plain flag: setting it has no side effect here.
    void SetResetAfterPrint(bool on) { m_resetAfterPrint = on; }
    // A non-owning view of the owned evaluator. It is null whenever the control holds none and
    // must not be kept past the control's life.
    TVmEvaluator* Evaluator() const { return m_evaluator.get(); }

    void BeginPrinting() override;
    void PrintAt(const TVmPrintContext& context, int x, int y) override;
    // Gets report notifications as a sender and an integer code.
    void ReportNotify(QObject* sender, int code) override;
    void EndPrinting() override;
    // The expression names PAGECOUNT.
    bool UsesPageTotal() const override;

protected:
    void Notification(vp::Component* component, vp::Operation operation) override;

private:
    // Owned by the control and destroyed with it.
    std::unique_ptr<TVmEvaluator> m_evaluator;
    QString m_expression;
    QString m_mask;
    // Watched through this control rather than owned by it.
    vp::WatchedRef<vp::Component> m_master{this};
    bool m_resetAfterPrint = false;
};
