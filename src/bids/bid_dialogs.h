#pragma once

// The bid number dialog (which also chooses how new bids are numbered) and the bid date dialog.
// Both edit the current record of the bid view.
#include "bids/bids_context.h"
#include "platform/widgets/shown_texts.h"

#include <QDialog>

#include <optional>

class QDateEdit;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace costrel::bids {

// "Edit Bid Number": three boxes, "Sequential", "Random" and "User select", each with its number
// and an "Ok" that gives the bid that number and makes its kind the numbering of new bids. Closing
// the window any other way stores nothing.
class TEditBidNumber : public QDialog {
    Q_OBJECT
public:
    explicit TEditBidNumber(const BidsContext& context, QWidget* parent = nullptr);

    void ShowDialog(data::RecordId bidId);
    // Fills the three edits, without showing the dialog.
    void Prepare(data::RecordId bidId);
    // Confirms box 1, 2 or 3; a text that is not a number gets a message and stores nothing. "User
    // select" confirmed as it was shown (the bid's own number) stores nothing but the numbering.
    bool OkClick(int box);
    bool Ok1Click() { return OkClick(1); }
    bool Ok2Click() { return OkClick(2); }
    bool Ok3Click() { return OkClick(3); }

    // The number an edit holds; nullopt when its text is not a number or not one BidNumberFits.
    static std::optional<BidNumber> ParseBidNumber(const QString& text);
    // Whether a typed bid number is within -99999999 to 99999999 with up to 4 decimals.
    static bool BidNumberFits(const QString& text);

    QLineEdit* DBEdit21 = nullptr; // Sequential
    QLineEdit* DBEdit22 = nullptr; // Random, read only
    QLineEdit* DBEdit23 = nullptr; // User select
    QPushButton* Ok1 = nullptr;
    QPushButton* Ok2 = nullptr;
    QPushButton* Ok3 = nullptr;

private:
    QLineEdit* edit(int box) const;

    const BidsContext& ctx_; // the page's, which outlives the dialog
    data::RecordId bidId_ = 0;
    widgets::ShownTexts shownNumber_;
};

// "Edit bid date".
class TEditBidDate : public QDialog {
    Q_OBJECT
public:
    explicit TEditBidDate(const BidsContext& context, QWidget* parent = nullptr);

    void ShowDialog(data::RecordId bidId);
    void Prepare(data::RecordId bidId);
    // One day on or back.
    void DateUpDownClick(bool up);
    void OkClick();
    bool isOpenFlag() const { return open_; }

    QDateEdit* DatePicker = nullptr;
    QToolButton* DateUp = nullptr;
    QToolButton* DateDown = nullptr;
    QPushButton* Ok = nullptr;

protected:
    void done(int result) override;

private:
    const BidsContext& ctx_; // the page's, which outlives the dialog
    data::RecordId bidId_ = 0;
    bool open_ = false;
    // The bid's stored date as the picker showed it; invalid when the bid had none (today is shown).
    QDate shownDate_;
};

} // namespace costrel::bids
