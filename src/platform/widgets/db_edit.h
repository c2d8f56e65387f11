#pragma once

#include "platform/widgets/data_link.h"

#include <QLineEdit>

namespace costrel::widgets {

// A one-line edit of a field. Typing edits the current record at once (so calculated fields follow every
// keystroke); a number that does not read or fit yet waits until it does, and is refused with a
// message when editing ends, the value from before the typing kept.
class DBEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DBEdit(QWidget* parent = nullptr);
    void setDataSource(dataset::DataSource* source) { link_.setDataSource(source); }
    void setDataField(const QString& field) { link_.setDataField(field); }
    DataLink& link() { return link_; }
    // How a refusal names the box; the field's name when none is given.
    void setCaption(const QString& caption) { caption_ = caption; }
    // A box for a count or a number such as a port: a number below 0 is refused as one too wide is.
    void setRefusesNegative(bool refuses) { refusesNegative_ = refuses; }
    // Takes the typed text; false when a number does not read or fit whole, with the refusal shown
    // and the value the field held before the typing put back.
    bool takeTyped();

protected:
    // On a new record: Esc drops it whole, typing and all, and Return stores it. Otherwise both keys
    // act as in any line edit.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void load();
    void typed(const QString& text);
    void finished();
    // Why the number in the box cannot be stored whole, or an empty text when it can.
    QString refusal() const;

    DataLink link_;
    QString caption_;
    QVariant before_; // the field's value when the first key of this edit wrote it
    bool edited_ = false;
    bool refusesNegative_ = false;
    QString loaded_; // the text of the value last shown
};

} // namespace costrel::widgets
