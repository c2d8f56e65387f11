#pragma once

#include "platform/widgets/data_link.h"

#include <QDateEdit>

namespace costrel::widgets {

// A date picker of a date field; choosing a date edits the current record. A blank date shows today's
// date greyed until one is chosen.
class DBDatePicker : public QDateEdit {
    Q_OBJECT
public:
    explicit DBDatePicker(QWidget* parent = nullptr);
    void setDataSource(dataset::DataSource* source) { link_.setDataSource(source); }
    void setDataField(const QString& field) { link_.setDataField(field); }

private:
    void load();

    DataLink link_;
    bool settingDate_ = false;
};

} // namespace costrel::widgets
