#pragma once

// The dialog "Import QuickBooks items": the kind of item to import, sales or purchase values, and
// the counts of the last import.

#include "quickbooks/item_import.h"

#include <QDialog>

class QCheckBox;
class QPushButton;
class QStatusBar;

namespace costrel::widgets {
class RadioGroup;
}

namespace costrel::quickbooks {

class TImportQBItems : public QDialog {
    Q_OBJECT

public:
    explicit TImportQBItems(QuickBooksLink& link, QWidget* parent = nullptr);
    ~TImportQBItems() override;

    // Opens the dialog modally, or only restores it when it is open already.
    void ShowDialog();
    // The opening steps without the modal loop.
    void PrepareToShow();
    bool DialogOpen() const;

    void ImportQBItemsClick();
    void HelpClick();

    widgets::RadioGroup* ItemType = nullptr;
    QCheckBox* UseSales = nullptr;
    QPushButton* ImportQBItems = nullptr;
    QPushButton* Help = nullptr;
    // Shown only while an import runs; stops it between two items.
    QPushButton* CancelImport = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QStatusBar* StatusBar2 = nullptr;

    void done(int result) override;

private:
    void FormClose();

    QuickBooksLink& link_;
    QuickBooksItemImport import_;
};

} // namespace costrel::quickbooks
