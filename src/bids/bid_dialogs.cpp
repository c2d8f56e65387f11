/*
 * Two modal dialogs change the current bid's number and date. TEditBidNumber shows three boxes,
 * each with its own Ok: a number formatted from the last one the options hold, a number derived
 * from the bid's id, and one the user types. OkClick parses the chosen box, writes BIDNO into the
 * current bid row after noting the change, reports it through ShowBidNumber, and stores the box as
 * BIDNOTYPE and the number as BIDNO in the options. TEditBidDate shows the bid's stored date or
 * today, steps it by a day, and on Ok writes DATE, its text form and an update stamp. Each dialog
 * fills itself in Prepare before exec.
 */
#include "bids/bid_dialogs.h"
#include "bids/page_helpers.h"

#include "data/change_tracking.h"
#include "data/estimate_data.h"
#include "data/program_options.h"
#include "data/update_stamp.h"
#include "estimates/estimate_rules.h"
#include "platform/dataset/table_component.h"
#include "platform/os/clock.h"
#include "platform/widgets/buttonless_title.h"
#include "platform/widgets/failure_guard.h"
#include "platform/widgets/fixed_dialog.h"
#include "platform/widgets/message_box.h"
#include "platform/widgets/screen_fit.h"

#include <QDateEdit>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace costrel::bids {

TEditBidNumber::TEditBidNumber(const BidsContext& context, QWidget* parent) : QDialog(parent), ctx_(context)
{
    setObjectName(QStringLiteral("EditBidNumber"));
    setWindowTitle(QStringLiteral("Edit Bid Number"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint);
    setModal(true);
    auto* layout = new QHBoxLayout(this);
    struct Box {
        const char* title;
        const char* editName;
        const char* hint;
        const char* buttonName;
        QLineEdit** edit;
        QPushButton** button;
    };
    // The row order gives each box its number 1 to 3; edit() maps the number back to the same box
    // and OkClick stores it as BIDNOTYPE, so the rows and edit() must keep one order.
    const Box boxes[] = {
        {"Sequential", "DBEdit21", "Consecutive bid number", "Ok1", &DBEdit21, &Ok1},
        {"Random", "DBEdit22", "Unique random number", "Ok2", &DBEdit22, &Ok2},
        {"User select", "DBEdit23", "Format is x-x.xxxx", "Ok3", &DBEdit23, &Ok3},
    };
    int number = 1;
    for (const Box& b : boxes) {
        auto* group = new QGroupBox(QString::fromLatin1(b.title), this);
        auto* column = new QVBoxLayout(group);
        auto* edit = new QLineEdit(group);
        edit->setObjectName(QString::fromLatin1(b.editName));
        edit->setToolTip(QString::fromLatin1(b.hint));
        auto* ok = new QPushButton(QStringLiteral("Ok"), group);
        ok->setObjectName(QString::fromLatin1(b.buttonName));
        ok->setToolTip(QStringLiteral("Use this bid number"));
        column->addWidget(edit);
        column->addWidget(ok);
        layout->addWidget(group);
        *b.edit = edit;
        *b.button = ok;
        const int box = number++;
        // box is captured by value, so each Ok passes its own number.
        connect(ok, &QPushButton::clicked, this, widgets::guarded([this, box] { OkClick(box); }));
    }
    // The random box only shows the number derived from the bid id in Prepare.
    DBEdit22->setReadOnly(true);
    // No system menu and no close box: one of the three "Ok" buttons leaves it.
    widgets::UseButtonlessTitleBar(*this);
    setFixedSize(sizeHint().expandedTo(minimumSize()));
    widgets::CentreOnScreenAtFirstShow(*this);
}

// Returns no value for text that is not a C-locale number, is not finite, or fails BidNumberFits.
// Example: "1e3" converts to 1000, but the validator's standard notation rejects the exponent, so
// no value is returned.
std::optional<BidNumber> TEditBidNumber::ParseBidNumber(const QString& text)
{
    bool ok = false;
    const BidNumber number = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(number) || !BidNumberFits(text))
        return std::nullopt;
    return number;
}

bool TEditBidNumber::BidNumberFits(const QString& text)
{
    // Checked as typed, so that no digit past these is cut or rounded away.
    QDoubleValidator range(-99999999.0, 99999999.0, 4);
    range.setNotation(QDoubleValidator::StandardNotation);
    range.setLocale(QLocale::c());
    QString typed = text.trimmed();
    int position = 0;
    // Only Acceptable passes: an Intermediate result such as "-" or a fifth decimal fails too.
    return range.validate(typed, position) == QValidator::Acceptable;
}

QLineEdit* TEditBidNumber::edit(int box) const
{
    // Any box number other than 1 or 2 gives the user box.
    return box == 1 ? DBEdit21 : box == 2 ? DBEdit22 : DBEdit23;
}

// Without the data module only the bid id is kept. A closed options table makes the sequential box
// start from 0. The user box's shown text is remembered when there is a current bid, so OkClick
// can tell whether it was changed.
void TEditBidNumber::Prepare(data::RecordId bidId)
{
    bidId_ = bidId;
    if (!ctx_.Data)
        return;
    data::TEstimateData& d = *ctx_.Data;
    const BidNumber lastGiven =
        d.ParamsTable.isOpen() ? data::ProgramOptions::read(d.ParamsTable).BIDNO : BidNumber{0};
    DBEdit21->setText(FormatSequentialBidNumber(lastGiven));
    const bool current = d.BidTable.hasRecord();
    DBEdit22->setText(current ? FormatBidNumber(BidNumberFromId(d.BidTable.integer(QStringLiteral("BIDID"))))
                              : QString());
    DBEdit23->setText(current ? FormatBidNumber(d.BidTable.number(QStringLiteral("BIDNO"))) : QString());
    if (current)
        shownNumber_.remember({DBEdit23});
    else
        shownNumber_.forget();
}

void TEditBidNumber::ShowDialog(data::RecordId bidId)
{
    Prepare(bidId);
    exec();
}

bool TEditBidNumber::OkClick(int box)
{
    QLineEdit* source = edit(box);
    const std::optional<BidNumber> value = ParseBidNumber(source->text());
    // The message tells apart text that is a number outside the range or past 4 decimals from text
    // that is no number at all. Example: "abc" gets the short message and "123456789" the range
    // message.
    if (!value) {
        const QString typed = source->text().trimmed();
        bool number = false;
        QLocale::c().toDouble(typed, &number);
        widgets::showMessage(
            number ? QStringLiteral("'%1' is not a bid number: a bid number is from -99999999 to "
                                    "99999999, with up to 4 decimals.")
                         .arg(typed)
                   : QStringLiteral("'%1' is not a bid number").arg(typed),
            QStringLiteral("Error"), widgets::MessageIcon::Error);
        return false;
    }
    if (!ctx_.Data)
        return false;
    data::TEstimateData& d = *ctx_.Data;
    if (box == 3 && shownNumber_.unchanged()) {
        // The bid keeps its number, and the last number given stays what it is; only the choice of
        // numbering is the user's, when it is another.
        if (d.ParamsTable.isOpen()) {
            data::ProgramOptions options = data::ProgramOptions::read(d.ParamsTable);
            if (options.BIDNOTYPE != box) {
                options.BIDNOTYPE = box;
                options.write(d.ParamsTable, {QStringLiteral("BIDNOTYPE")});
            }
        }
        accept();
        return true;
    }
    const BidNumber v = *value;
    // The row is written only when the number differs from the stored one, and the change is noted
    // before the edit.
    if (d.BidTable.hasRecord() && d.BidTable.number(QStringLiteral("BIDNO")) != v) {
        if (ctx_.Changes)
            ctx_.Changes->NoteBidChanged(bidId_);
        d.BidTable.edit();
        d.BidTable.setNumber(QStringLiteral("BIDNO"), v);
        d.BidTable.post();
        d.BidTable.refresh();
    }
    // The box shows the number in the standard form, e.g. " 7 " typed is shown as FormatBidNumber
    // gives 7.
    source->setText(FormatBidNumber(v));
    BidsContext::call(ctx_.ShowBidNumber, v);
    // The chosen number becomes the options' BIDNO, which Prepare reads as the last number given
    // the next time, whichever box it came from.
    if (d.ParamsTable.isOpen()) {
        data::ProgramOptions options = data::ProgramOptions::read(d.ParamsTable);
        options.BIDNOTYPE = box;
        options.BIDNO = v;
        options.write(d.ParamsTable, {QStringLiteral("BIDNOTYPE"), QStringLiteral("BIDNO")});
    }
    accept();
    return true;
}

TEditBidDate::TEditBidDate(const BidsContext& context, QWidget* parent) : QDialog(parent), ctx_(context)
{
    setObjectName(QStringLiteral("EditBidDate"));
    setWindowTitle(QStringLiteral("Edit bid date"));
    setWindowFlags(widgets::SystemMenuOnlyFlags(true));
    setModal(true);
    DatePicker = new QDateEdit(this);
    DatePicker->setObjectName(QStringLiteral("DatePicker"));
    DatePicker->setToolTip(QStringLiteral("Click to see calendar"));
    DatePicker->setCalendarPopup(true);
    DatePicker->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    DateUp = new QToolButton(this);
    DateUp->setObjectName(QStringLiteral("DateUp"));
    DateUp->setArrowType(Qt::UpArrow);
    DateDown = new QToolButton(this);
    DateDown->setObjectName(QStringLiteral("DateDown"));
    DateDown->setArrowType(Qt::DownArrow);
    Ok = new QPushButton(QStringLiteral("Ok"), this);
    Ok->setObjectName(QStringLiteral("Ok"));
    Ok->setToolTip(QStringLiteral("Save selection and close"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(DatePicker, 0, 0, 2, 1);
    layout->addWidget(DateUp, 0, 1);
    layout->addWidget(DateDown, 1, 1);
    layout->addWidget(Ok, 2, 0, 1, 2, Qt::AlignRight);
    connect(DateUp, &QToolButton::clicked, this, widgets::guarded([this] { DateUpDownClick(true); }));
    connect(DateDown, &QToolButton::clicked, this, widgets::guarded([this] { DateUpDownClick(false); }));
    connect(Ok, &QPushButton::clicked, this, widgets::guarded([this] { OkClick(); }));
    widgets::FixSizeToLayout(*this);
    widgets::CentreOnScreenAtFirstShow(*this);
}

// Every way the dialog closes passes through done, so open_ is cleared on accept and reject alike.
void TEditBidDate::done(int result)
{
    open_ = false;
    QDialog::done(result);
}

void TEditBidDate::Prepare(data::RecordId bidId)
{
    // open_ is set before exec, so a ShowDialog while the dialog is open only restores it from
    // minimized instead of entering exec again.
    open_ = true;
    bidId_ = bidId;
    shownDate_ = QDate();
    // Today is the default. A valid stored date replaces it and is kept in shownDate_; locate also
    // makes that bid the current row that OkClick writes.
    QDate date = os::currentDateTime().date();
    if (ctx_.Data && ctx_.Data->BidTable.isOpen() &&
        ctx_.Data->BidTable.locate(QStringLiteral("BIDID"), bidId)) {
        const QDate stored = ctx_.Data->BidTable.date(QStringLiteral("DATE"));
        if (stored.isValid())
            date = shownDate_ = stored;
    }
    DatePicker->setDate(date);
}

void TEditBidDate::ShowDialog(data::RecordId bidId)
{
    if (open_) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
        return;
    }
    Prepare(bidId);
    exec();
}

void TEditBidDate::DateUpDownClick(bool up)
{
    // addDays crosses month and year ends, e.g. 31 December up gives 1 January.
    DatePicker->setDate(DatePicker->date().addDays(up ? 1 : -1));
    DatePicker->update();
}

void TEditBidDate::OkClick()
{
    // The bid's own date confirmed: nothing changed, nothing is stored (no new ADATE either).
    const bool unchanged = shownDate_.isValid() && DatePicker->date() == shownDate_;
    // With no stored date (shownDate_ invalid) Ok always stores, even when today is kept.
    if (!unchanged && ctx_.Data && ctx_.Data->BidTable.hasRecord()) {
        dataset::TableComponent& bids = ctx_.Data->BidTable;
        const QDate date = DatePicker->date();
        if (ctx_.Changes)
            ctx_.Changes->NoteBidChanged(bidId_);
        bids.edit();
        bids.setDate(QStringLiteral("DATE"), date);
        bids.setText(QStringLiteral("SDATE"), estimates::EstimateDateText(date));
        // The stamp depends on NoDaylightSaving, taken as false when there is no state.
        bids.setNumber(QStringLiteral("ADATE"),
                       data::CurrentUpdateStamp(ctx_.State ? ctx_.State->NoDaylightSaving : false));
        bids.post();
        bids.refresh();
    }
    accept();
}

} // namespace costrel::bids
