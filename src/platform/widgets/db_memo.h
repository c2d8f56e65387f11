#pragma once

#include "platform/widgets/data_link.h"

#include <QPlainTextEdit>

namespace costrel::widgets {

// A multi-line edit of a memo or text field; typing edits the current record.
class DBMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit DBMemo(QWidget* parent = nullptr);
    void setDataSource(dataset::DataSource* source) { link_.setDataSource(source); }
    void setDataField(const QString& field) { link_.setDataField(field); }

private:
    void load();

    DataLink link_;
    bool settingText_ = false;
};

} // namespace costrel::widgets
