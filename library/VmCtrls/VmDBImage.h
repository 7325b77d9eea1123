#pragma once

// Field images: the picture held in a graphic field.

#include "platform/core/WatchedRef.h"
#include "library/Vellum/Vellum.h"

#include <QString>

namespace vp {
class DataSet;
class Field;
}

// The picture held in a graphic (blob) field, stretched to the box or at its natural size.
class TVmDBImage : public TVmPrintable {
    Q_OBJECT
    Q_PROPERTY(bool Center READ Center WRITE SetCenter)
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
    Q_PROPERTY(vp::DataSet* DataSet READ DataSet WRITE SetDataSet)
    Q_PROPERTY(bool Stretch READ Stretch WRITE SetStretch)
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)
    VM_DEFAULT(Center, "true")
    VM_DEFAULT(DataField, "")
    VM_DEFAULT(DataSet, "")
    VM_DEFAULT(Stretch, "false")
    VM_DEFAULT(Color, "#ffffff")

public:
    explicit TVmDBImage(vp::Component* owner);
    ~TVmDBImage() override;

    bool Center() const { return m_center; }
    void SetCenter(bool on);
    QString DataField() const { return m_dataField; }
    void SetDataField(const QString& field) { m_dataField = field; }
    vp::DataSet* DataSet() const { return m_dataSet; }
    void SetDataSet(vp::DataSet* dataSet);
    bool Stretch() const { return m_stretch; }
    void SetStretch(bool on);
    QColor Color() const { return ControlColor(); }
    void SetColor(const QColor& color) { SetControlColor(color); }

    void BeginPrinting() override;
    void PrintAt(const TVmPrintContext& context, int x, int y) override;
    void EndPrinting() override;
    // What the image box stands for: "(" + the field's display label, or the image's name when
    // the field cannot be told, + ")".
    QString DesignCaption() const;
    // The box in its colour with the design caption centred in it, and the base's look.
    void PaintDesignLook(vp::Canvas& canvas, const TVmDesignView& view) const override;

protected:
    void Notification(vp::Component* component, vp::Operation operation) override;

private:
    // The bound field as of now: a dataset that makes its own fields replaces them when it
    // reopens with other columns.
    vp::Field* CurrentField();

    vp::WatchedRef<vp::DataSet> m_dataSet{this};
    vp::Field* m_field = nullptr;
    int m_fieldIndex = -1;
    bool m_bound = false;
    QString m_dataField;
    bool m_center = true;
    bool m_stretch = false;
};
