#pragma once

// System data: the time, date, page number, title, record count or number.

#include "library/VmCtrls/VmLabel.h"

// A system value (time, date, page number, title, record count or number) after a prefix.
class TVmSysData : public TVmCustomLabel {
    Q_OBJECT
    Q_PROPERTY(VmAlignment::TAlignment Alignment READ Alignment WRITE SetAlignment)
    Q_PROPERTY(bool AlignToBand READ AlignToBand WRITE SetAlignToBand)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    Q_PROPERTY(VmCtrls::TBiDiMode BiDiMode READ BiDiMode WRITE SetBiDiMode)
    Q_PROPERTY(bool ParentBiDiMode READ ParentBiDiMode WRITE SetParentBiDiMode)
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)
    Q_PROPERTY(VmCtrls::TVmSysDataType Data READ Data WRITE SetData)
    Q_PROPERTY(vp::Font* Font READ Font)
    Q_PROPERTY(bool ParentFont READ ParentFont WRITE SetParentFont)
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    VM_DEFAULT(AutoSize, "true")
    VM_DEFAULT(Data, "vmsTime")
    VM_DEFAULT(Text, "")
    VM_DEFAULT(Transparent, "false")
    VM_DEFAULT(Alignment, "taLeftJustify")
    VM_DEFAULT(AlignToBand, "false")
    VM_DEFAULT(BiDiMode, "bdLeftToRight")
    VM_DEFAULT(ParentBiDiMode, "true")
    VM_DEFAULT(Color, "#ffffff")
    VM_DEFAULT(ParentFont, "true")

public:
    explicit TVmSysData(vp::Component* owner);

    TVmSysDataType Data() const { return m_data; }
    void SetData(TVmSysDataType data);
    QString Text() const { return m_text; }
    void SetText(const QString& text);

    // The value printed after the prefix, as of now.
    QString SystemValue() const;
    static QString DataName(TVmSysDataType data);

    void PrintAt(const TVmPrintContext& context, int x, int y) override;
    // The design caption again: the run shows values in it.
    void EndPrinting() override;
    bool UsesPageTotal() const override;

private:
    void ShowDesignCaption();

    TVmSysDataType m_data = vmsTime;
    QString m_text;
};
