#pragma once

#include <QDialog>

class QPushButton;

namespace costrel::widgets {
class RadioGroup;
}

namespace costrel::reports {

// The "Page format" dialog: paper size and, where the report allows it, orientation of one stored
// page format code (paper size times 2, plus 1 for landscape). It knows nothing of where the code
// is kept; callers read their field, call SelectPageFormat and write the result back.
class TPageFormat : public QDialog {
    Q_OBJECT
public:
    explicit TPageFormat(QWidget* parent = nullptr);

    // Shows the dialog modally for code and returns the chosen code; the code passed in when the
    // dialog is closed without "Ok". A code outside 0 to 5 leaves both groups as the last call left
    // them. A disabled orientation group still shows, and counts with, its choice.
    int SelectPageFormat(int code, bool orientationAllowed);

    // The first steps of SelectPageFormat without showing the dialog; tests drive it from here.
    void prepare(int code, bool orientationAllowed);
    int currentCode() const { return code_; }

    void OkClick();

    widgets::RadioGroup* SizeGroup = nullptr;
    widgets::RadioGroup* OrientationGroup = nullptr;
    QPushButton* Ok = nullptr;

private:
    int code_ = 0;
};

} // namespace costrel::reports
