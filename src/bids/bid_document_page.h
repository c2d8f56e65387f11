#pragma once

// The "Bid document" tab: the bid's document texts on data-aware edits, the template choice, the
// addendum, the bid number and the document date, and the buttons that preview, print and e-mail
// the document, open the template editor and fill the project description.
//
// Where its handlers live:
//   bid_document_page.cpp      construction, layout and the tab's half of the bid view's refresh
//   bid_document_handlers.cpp  the buttons, the template switch, the addendum and the date
#include "data/main_state.h"
#include "data/update_stamp.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <tuple>
#include <utility>

class QCheckBox;
class QDateEdit;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QWidget;

namespace costrel::data {
class TEstimateData;
class ChangeTracking;
} // namespace costrel::data

namespace costrel::widgets {
class DBEdit;
class DBMemo;
class RadioGroup;
} // namespace costrel::widgets

namespace costrel::bids {

// One run of the bid document as the tab asks for it.
struct BidDocumentRun {
    bool preview = true;
    int pageFormat = 0;
    std::int64_t bidId = 0;
    int lineItemMode = 0;
    QString sectionCaption, locationCaption;
    QStringList lineList;
    bool includeUnits = false;
    QDate documentDate;
    bool putTotalsInDesc = false;
};

// What the tab reaches outside itself. The main window fills it in; an empty hook does nothing.
struct BidDocumentContext {
    data::MainState* State = nullptr;
    data::TEstimateData* Data = nullptr;
    data::ChangeTracking* Changes = nullptr;
    // Prices the current bid and builds its line list for a mode, its prices per the columns shown
    // (includeUnits: the type and length columns); nothing (std::nullopt) when the bid's other items
    // fail validation (their messages already shown).
    std::function<std::optional<QStringList>(int mode, const QString& section, const QString& location,
                                             bool includeUnits)>
        PriceBid;
    // Each live estimate's total as the estimate details of the bid last priced print it, by PID.
    // (PID, total, taxable material) in cents.
    std::function<std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t>>(std::int64_t bidId)>
        AddendumEstimateTotals;
    // Lays the document out twice and previews or prints it; false when nothing was output (the
    // "Bid format out of bounds" box already shown).
    std::function<bool(const BidDocumentRun&)> RunDocument;
    // Loads the current template into the template editor and makes sure a default template exists.
    std::function<void()> PrepareTemplates;
    std::function<void()> OpenTemplateEditor;
    std::function<void()> OpenBidNumberDialog;
    std::function<void()> OpenEmail;
    std::function<void(std::int64_t bidId)> OpenAddNotes;
    // The template's fonts on the title, description, terms and signature edits.
    std::function<void(QWidget& page)> LoadFonts;
    // The section and location fields' names ("Do not use" when off).
    std::function<std::pair<QString, QString>()> FieldNames;
    // Titles of the estimate grid's columns (the section and location captions).
    std::function<QString(int column)> EstimateGridTitle;
};

class BidDocumentPage : public QObject {
    Q_OBJECT
public:
    BidDocumentPage(QWidget* sheet, BidDocumentContext context);
    ~BidDocumentPage() override;

    // Binds the data-aware controls to the bid view.
    void attach(data::TEstimateData* data, data::ChangeTracking* changes);
    void placeControls();

    // The tab's half of the bid view's refresh: the date, the template and its list, the fonts and
    // alignment, the addendum and the two boxes.
    void RefreshBidDocument();
    void ShowBidNumber(double number);
    int MapAddendumType(int index) const;
    // Prices the bid and gathers one run of its document as preview, print and e-mail lay it out;
    // nothing without a bid or when the bid's other items fail validation.
    std::optional<BidDocumentRun> PrepareRun(bool preview);

    // Handlers (bid_document_handlers.cpp).
    void TemplateSelectorClick();
    void ResetDefaultTextClick();
    void BidPreviewClick();
    void BidPrintClick();
    void CallSendEMailClick();
    void LineItemsSelectionClick();
    void PutTotalsInDescClick();
    void PutEstimateSummaryInDescClick();
    void DateUpDownClick(int days);
    void DBEdit23DblClick();
    void SetupBidFormatClick();
    void PasteClipboardClick();
    void AddTextClick();
    void AddEstimateDescClick();
    void ResetEstimateDescClick();

    QWidget* Sheet = nullptr;
    widgets::DBEdit *DBEdit27 = nullptr, *DBEdit24 = nullptr, *DBEdit25 = nullptr, *DBEdit42 = nullptr,
                    *DBEdit26 = nullptr, *DBEdit28 = nullptr, *DBEdit29 = nullptr, *DBEdit30 = nullptr,
                    *DBEdit33 = nullptr, *DBEdit31 = nullptr, *DBEdit32 = nullptr;
    widgets::DBMemo *DBMemo1 = nullptr, *DBMemo2 = nullptr;
    QLabel* DBEdit23 = nullptr; // the bid number, read-only
    QDateEdit* DatePicker = nullptr;
    QSpinBox* DateUpDown = nullptr;
    QGroupBox* TemplateGroup = nullptr;
    QComboBox* TemplateSelector = nullptr;
    widgets::RadioGroup* LineItemsSelection = nullptr;
    QCheckBox *IncludeUnitLengths = nullptr, *PutTotalsInDesc = nullptr, *PutEstimateSummaryInDesc = nullptr;
    QPushButton *BidPreview = nullptr, *BidPrint = nullptr, *CallSendEMail = nullptr,
                *SetupBidFormat = nullptr, *ResetDefaultText = nullptr, *PasteClipboard = nullptr,
                *AddText = nullptr, *AddEstimateDesc = nullptr, *ResetEstimateDesc = nullptr;
    QString CurrentBidName() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void buildTextFields();      // the bid's text fields and their captions
    void buildDatePicker();      // the bid date and its one-day up-down
    void buildAddendumOptions(); // template, addendum and description choices
    void buildButtons();
    QPushButton* addButton(const char* name, const char* caption, const QString& hint,
                           void (BidDocumentPage::*handler)());
    bool hasBid() const;
    std::int64_t currentBidId() const;
    void noteBid();
    void applyTemplateLook();
    void runDocument(bool preview);
    // Stores value in the bid's field when it differs; noted as the user's change when note is set.
    void storeBidField(const char* field, const QVariant& value, bool note);
    // Whether a change of the addendum or of a description box is the user's, to be stored.
    bool userChoice() const;

    BidDocumentContext ctx_;
    // Set while code sets the addendum and the boxes, so their handlers store nothing.
    bool settingControls_ = false;
};

} // namespace costrel::bids
