#pragma once

#include "platform/widgets/data_link.h"

#include <QLineEdit>

namespace costrel::widgets {

// A one-line edit of a field. Typing edits the current record at once (so calculated fields follow every
// keystroke); a number that does not read yet waits until it does, and is put back when editing ends.
class DBEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DBEdit(QWidget* parent = nullptr);
    void setDataSource(dataset::DataSource* source) { link_.setDataSource(source); }
    void setDataField(const QString& field) { link_.setDataField(field); }
    DataLink& link() { return link_; }

protected:
    // On a new record: Esc drops it whole, typing and all, and Return stores it. Otherwise both keys
    // act as in any line edit.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void load();
    void typed(const QString& text);
    void finished();

    DataLink link_;
};

} // namespace costrel::widgets
