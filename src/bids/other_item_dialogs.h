#pragma once

// The three detail dialogs of an other item: what a tax taxes, what a markup applies to or how a
// commission is figured, and how a general or freight item is taxed. Each edits the current record
// of the other-item view; closing without "Ok" stores nothing.
#include "bids/bids_context.h"

#include <QDialog>
#include <QVariant>

#include <vector>

class QCheckBox;
class QPushButton;

namespace costrel::dataset {
class TableComponent;
}

namespace costrel::widgets {
class RadioGroup;
}

namespace costrel::bids {

class OtherItemDialog : public QDialog {
    Q_OBJECT
public:
    OtherItemDialog(const BidsContext& context, QWidget* parent);
    bool isOpenFlag() const { return open_; }
    QPushButton* Ok = nullptr;
    // Opens at least as wide as its title needs.
    void setVisible(bool visible) override;

protected:
    void done(int result) override;
    // A field of the current record and the value the dialog's choice gives it (a bool or an int).
    struct StoredChoice {
        QString field;
        QVariant value;
    };
    // When a value differs from the record's: notes the item, stores the values, posts and refreshes.
    // Closes either way.
    void storeAndClose(const std::vector<StoredChoice>& values);
    dataset::TableComponent* items() const;
    // Opens modally unless the dialog is open already, when it is only restored.
    bool restoreIfOpen();

    const BidsContext& ctx_; // the page's, which outlives the dialog
    data::RecordId otherId_ = 0;
    bool open_ = false;
};

// "Specify tax details".
class TSpecifyTaxDetails : public OtherItemDialog {
    Q_OBJECT
public:
    TSpecifyTaxDetails(const BidsContext& context, QWidget* parent = nullptr);
    void ShowDialog(data::RecordId otherId);
    // Fills the choices for the country from the current item, without showing the dialog.
    void Prepare(data::RecordId otherId);
    void EstimateTaxPanelClick();
    void OkClick();

    widgets::RadioGroup* EstimateTaxPanel = nullptr;
    QCheckBox* ETaxPiggy = nullptr;
};

// "Specify markup type" or "Specify commission type".
class TSpecifyMarkupType : public OtherItemDialog {
    Q_OBJECT
public:
    TSpecifyMarkupType(const BidsContext& context, QWidget* parent = nullptr);
    void ShowDialog(bool markup, data::RecordId otherId);
    void Prepare(bool markup, data::RecordId otherId);
    void OkClick();

    widgets::RadioGroup* MarkupPanel = nullptr;
    QCheckBox* ExemptGeneral = nullptr;

private:
    bool markup_ = true;
};

// "Specify taxability".
class TSpecifyGeneralDetails : public OtherItemDialog {
    Q_OBJECT
public:
    TSpecifyGeneralDetails(const BidsContext& context, QWidget* parent = nullptr);
    void ShowDialog(data::RecordId otherId);
    void Prepare(data::RecordId otherId);
    void OkClick();

    widgets::RadioGroup* GeneralPanel = nullptr;
};

} // namespace costrel::bids
