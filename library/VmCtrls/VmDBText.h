/*
 * Prints the value of one field of a dataset as a label, formatted by the field's kind and an
 * optional mask. The dataset and field name are the design's properties, and the bound field, its
 * index and a bound flag are kept apart from them for the print calls. These calls come in the
 * order BeginPrinting, then PrintAt for each print, then EndPrinting. Memo mode decides whether
 * the label is caption based.
 */
#pragma once

// Field text: the value of one field of a dataset.

#include "platform/core/WatchedRef.h"
#include "library/VmCtrls/VmLabel.h"

// The value of one field of a dataset, formatted by the field's kind and an optional mask.
class TVmDBText : public TVmCustomLabel {
    Q_OBJECT
    Q_PROPERTY(VmAlignment::TAlignment Alignment READ Alignment WRITE SetAlignment)
    Q_PROPERTY(bool AlignToBand READ AlignToBand WRITE SetAlignToBand)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    Q_PROPERTY(bool AutoStretch READ AutoStretch WRITE SetAutoStretch)
    Q_PROPERTY(VmCtrls::TBiDiMode BiDiMode READ BiDiMode WRITE SetBiDiMode)
    Q_PROPERTY(bool ParentBiDiMode READ ParentBiDiMode WRITE SetParentBiDiMode)
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)
    Q_PROPERTY(vp::DataSet* DataSet READ DataSet WRITE SetDataSet)
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
    Q_PROPERTY(vp::Font* Font READ Font)
    Q_PROPERTY(QString Mask READ Mask WRITE SetMask)
    Q_PROPERTY(bool ParentFont READ ParentFont WRITE SetParentFont)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
    VM_DEFAULT(AutoSize, "true")
    VM_DEFAULT(AutoStretch, "false")
    VM_DEFAULT(DataSet, "")
    VM_DEFAULT(DataField, "")
    VM_DEFAULT(Mask, "")
    VM_DEFAULT(Transparent, "false")
    VM_DEFAULT(WordWrap, "true")
    VM_DEFAULT(Alignment, "taLeftJustify")
    VM_DEFAULT(AlignToBand, "false")
    VM_DEFAULT(BiDiMode, "bdLeftToRight")
    VM_DEFAULT(ParentBiDiMode, "true")
    VM_DEFAULT(Color, "#ffffff")
    VM_DEFAULT(ParentFont, "true")

public:
    explicit TVmDBText(vp::Component* owner);
    ~TVmDBText() override;

    // The dataset is held through a WatchedRef tied to this control, so the getter hands back a
    // plain, non-owning pointer.
    vp::DataSet* DataSet() const { return m_dataSet; }
    void SetDataSet(vp::DataSet* dataSet);
    QString DataField() const { return m_dataField; }
    void SetDataField(const QString& field);
    QString Mask() const { return m_mask; }
    // The mask is stored as given. Setting it does not lay the text out again, and an empty mask
    // is the default.
    void SetMask(const QString& mask) { m_mask = mask; }

    // The field the label is bound to. It starts null, and the control does not own it.
    vp::Field* BoundField() const { return m_boundField; }
    bool MemoMode() const { return m_memoMode; }

    // The label is caption based only outside memo mode.
    bool IsCaptionBased() const override { return !m_memoMode; }
    bool UseRightToLeftAlignment() const override;
    void BeginPrinting() override;
    void PrintAt(const TVmPrintContext& context, int x, int y) override;
    void EndPrinting() override;

protected:
    void Notification(vp::Component* component, vp::Operation operation) override;

private:
    // Builds the text from the field's value by its kind and the mask. It is const, so it reads
    // the binding without changing it.
    QString FormattedValue() const;

    vp::WatchedRef<vp::DataSet> m_dataSet{this};
    QString m_dataField;
    QString m_mask;
    vp::Field* m_boundField = nullptr;
    // Starts at -1, which is not a valid field index.
    int m_boundIndex = -1;
    bool m_bound = false;
    bool m_memoMode = false;
};
