#pragma once

// The window that overrides one estimate row's price per (part row) or labor rate (labor row). It
// does not block the main window; it remembers the row it was opened on and writes to that row,
// wherever the item grid has moved meanwhile.
#include "data/record_ids.h"
#include "platform/widgets/shown_texts.h"

#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;

namespace costrel::estimates {

class TEnterPrice : public QDialog {
    Q_OBJECT
public:
    explicit TEnterPrice(QWidget* parent = nullptr);

    // The row the window works on, taken when it opens.
    struct Row {
        data::RecordId pid = 0;
        data::RecordId estid = 0;
        bool isPart = true;
        double value = 0; // PRICE or RATE as stored
    };
    // Writes the amount into the row; false when the row is gone.
    std::function<bool(const Row&, double)> WriteAmount;
    // Status panel 0 of the main window.
    std::function<void(const QString&)> ShowStatus;

    void ShowEnterPrice(const QString& prompt, const Row& row);
    void OkClick();
    bool isOpen() const { return open_; }
    const Row& row() const { return row_; }

    QLineEdit* Amount = nullptr;
    QPushButton* Ok = nullptr;

public slots:
    void reject() override;

private:
    void status(const QString& text);

    bool open_ = false;
    Row row_;
    widgets::ShownTexts shown_;
};

} // namespace costrel::estimates
