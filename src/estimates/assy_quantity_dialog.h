#pragma once

// "Enter Assembly quantity": confirms an assembly before it goes into the estimate, takes how many
// and whether it goes in as a single item. The check box keeps its state for the rest of the run.
#include <QDialog>

class QCheckBox;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;

namespace costrel::estimates {

class TEditAssyDetail : public QDialog {
    Q_OBJECT
public:
    explicit TEditAssyDetail(QWidget* parent = nullptr);

    // Opens the dialog modally with the assembly and the proposed quantity; returns when it closes.
    // While it is open a second call only brings it back.
    void ShowAssyQuantity(const QString& code, const QString& description, double proposed);

    void DoneClick();
    void CancelClick();
    void BidFormatHelpClick();

    // The answer, read by the caller after the dialog closes.
    double AssyQuantity = 1;
    bool AssyInsertCancelled = true;
    bool AssyAsSingleItem = false;

    // Colours and hints of this opening: the assembly grids' colour and the help level.
    QColor FieldColor;
    int HelpLevel = 0;

    QLineEdit* Code = nullptr;
    QLineEdit* Desc = nullptr;
    QDoubleSpinBox* Qty = nullptr;
    QCheckBox* AddAsSingle = nullptr;
    QPushButton* Done = nullptr;
    QPushButton* Cancel = nullptr;
    QPushButton* BidFormatHelp = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    bool open_ = false;
    double proposed_ = 1;
};

} // namespace costrel::estimates
