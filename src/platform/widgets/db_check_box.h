#pragma once

#include "platform/widgets/data_link.h"

#include <QCheckBox>

namespace costrel::widgets {

// A check box of a logical field (a blank field shows unticked); a click edits the current record.
class DBCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit DBCheckBox(const QString& caption = {}, QWidget* parent = nullptr);
    void setDataSource(dataset::DataSource* source) { link_.setDataSource(source); }
    void setDataField(const QString& field) { link_.setDataField(field); }

private:
    void load();

    DataLink link_;
};

} // namespace costrel::widgets
