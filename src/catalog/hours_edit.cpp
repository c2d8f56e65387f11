/*
 * Edits the HOURS of the labor list's current row as whole hours and minutes. ShowHoursEditor
 * begins the row's edit when none is under way, then Prepare places the dialog and fills the edits
 * through SplitHours, and exec runs it modally. EnterClick parses both edits, joins them with
 * JoinHours and posts HOURS only when the joined figure differs from the stored one, then
 * refreshes the list and calls the written callback. Every close goes through done, which clears
 * open_ and cancels an edit the dialog began itself when no post ended it.
 */
#include "catalog/hours_edit.h"

#include "catalog/hours_split.h"
#include "platform/dataset/table_component.h"
#include "platform/money/cents.h"
#include "platform/widgets/buttonless_title.h"
#include "platform/widgets/failure_guard.h"
#include "platform/widgets/message_box.h"
#include "platform/widgets/record_edit.h"
#include "platform/widgets/screen_fit.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include <utility>

namespace costrel::catalog {

THoursEdit::THoursEdit(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("THoursEdit"));
    setWindowTitle(QStringLiteral("Edit hours and minutes"));
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);
    auto* grid = new QGridLayout(this);
    Hours = new QLineEdit(this);
    Hours->setObjectName(QStringLiteral("Hours"));
    Minutes = new QLineEdit(this);
    Minutes->setObjectName(QStringLiteral("Minutes"));
    Enter = new QPushButton(QStringLiteral("Enter"), this);
    Enter->setObjectName(QStringLiteral("Enter"));
    Exit = new QPushButton(QStringLiteral("Close"), this);
    Exit->setObjectName(QStringLiteral("Exit"));
    grid->addWidget(new QLabel(QStringLiteral("Hours"), this), 0, 0);
    grid->addWidget(Hours, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Minutes"), this), 1, 0);
    grid->addWidget(Minutes, 1, 1);
    grid->addWidget(Enter, 2, 0);
    grid->addWidget(Exit, 2, 1);
    // The Enter key in either edit enters; a default button would also take it from the buttons.
    Enter->setAutoDefault(false);
    Exit->setAutoDefault(false);
    connect(Hours, &QLineEdit::returnPressed, this, widgets::guarded([this] { EnterClick(); }));
    connect(Minutes, &QLineEdit::returnPressed, this, widgets::guarded([this] { EnterClick(); }));
    connect(Enter, &QPushButton::clicked, this, widgets::guarded([this] { EnterClick(); }));
    connect(Exit, &QPushButton::clicked, this, widgets::guarded([this] { ExitClick(); }));
    widgets::UseButtonlessTitleBar(*this);
    // The layout's preferred size is fixed unless a minimum size is larger.
    setFixedSize(sizeHint().expandedTo(minimumSize()));
}

void THoursEdit::Prepare(int top, int left)
{
    // Without a main window the offsets count from the screen origin. For example, a grid at top
    // 40 and left 10 in a window at (200, 100) puts the dialog at (260, 215).
    const QPoint origin = mainWindow_ ? mainWindow_->pos() : QPoint();
    move(left + origin.x() + 50, top + origin.y() + 75);
    // Set before exec, so a second ShowHoursEditor call while the dialog runs only restores it.
    open_ = true;
    const bool current = laborTable_ && laborTable_->isOpen() && laborTable_->currentRow() >= 0;
    const HoursAndMinutes split = SplitHours(current ? laborTable_->number(QStringLiteral("HOURS")) : 0.0);
    Hours->setText(QString::number(split.hours));
    Minutes->setText(QString::number(split.minutes));
    // The shown texts are remembered only for a real row, for EnterClick to compare against.
    if (current)
        shown_.remember({Hours, Minutes});
    else
        shown_.forget();
}

void THoursEdit::ShowHoursEditor(int top, int left)
{
    // Already open: nothing is refilled and no edit is begun again.
    if (open_) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
        return;
    }
    // The dialog begins the edit only when the row is not being edited already. holdsEdit_ records
    // that, so done cancels only an edit the dialog began. A failed BeginRecordEdit keeps the
    // dialog shut.
    if (laborTable_ && laborTable_->isOpen() && laborTable_->currentRow() >= 0 && !laborTable_->isEditing()) {
        if (!widgets::BeginRecordEdit(*laborTable_))
            return;
        holdsEdit_ = true;
    }
    Prepare(top, left);
    exec();
}

bool THoursEdit::EnterClick()
{
    // Untouched edits close the dialog without parsing or writing anything.
    if (shown_.unchanged()) {
        ExitClick();
        return true;
    }
    for (QLineEdit* edit : {Hours, Minutes})
        if (edit->text().trimmed().isEmpty())
            edit->setText(QStringLiteral("0"));
    const std::optional<double> hours = ParseHoursText(Hours->text());
    const std::optional<double> minutes = ParseHoursText(Minutes->text());
    if (!hours || !minutes) {
        // When both edits fail to parse, Hours is the one reported and focused.
        QLineEdit* bad = hours ? Minutes : Hours;
        widgets::showMessage(QStringLiteral("'%1' is not a number of %2")
                                 .arg(bad->text().trimmed(),
                                      bad == Hours ? QStringLiteral("hours") : QStringLiteral("minutes")),
                             QStringLiteral("Error"), widgets::MessageIcon::Error);
        bad->setFocus();
        bad->selectAll();
        return false;
    }
    double value = 0;
    try {
        // JoinHours throws money::OutOfRange for a figure too large to hold; catching it keeps the
        // dialog open with nothing written.
        value = JoinHours(*hours, *minutes);
    } catch (const money::OutOfRange&) {
        widgets::showMessage(QStringLiteral("%1 hours and %2 minutes are more than a labor item can hold")
                                 .arg(Hours->text().trimmed(), Minutes->text().trimmed()),
                             QStringLiteral("Error"), widgets::MessageIcon::Error);
        Hours->setFocus();
        Hours->selectAll();
        return false;
    }
    const QString field = QStringLiteral("HOURS");
    // Figures that come to the hours stored change nothing, so nothing is written.
    if (laborTable_ && laborTable_->isOpen() && laborTable_->currentRow() >= 0 &&
        laborTable_->number(field) != value) {
        try {
            laborTable_->edit();
            laborTable_->setNumber(field, value);
            laborTable_->post();
        } catch (...) {
            if (laborTable_->isEditing())
                laborTable_->cancel();
            throw;
        }
        // The refresh and the callback follow only a successful post.
        laborTable_->refresh();
        if (onWritten_)
            onWritten_();
    }
    ExitClick();
    return true;
}

void THoursEdit::ExitClick()
{
    // open_ is cleared even when the dialog is hidden. reject runs only while it is visible, and
    // it reaches done.
    open_ = false;
    if (isVisible())
        reject();
}

void THoursEdit::closeEvent(QCloseEvent* event)
{
    open_ = false;
    QDialog::closeEvent(event);
}

void THoursEdit::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Hours->setFocus(Qt::OtherFocusReason);
    Hours->selectAll();
}

void THoursEdit::done(int result)
{
    open_ = false;
    // Closed without a write: the labor item is let go, for another workstation to change.
    if (std::exchange(holdsEdit_, false) && laborTable_ &&
        laborTable_->state() == dataset::TableComponent::State::Edit)
        widgets::runShowingFailure([&] { laborTable_->cancel(); });
    QDialog::done(result);
}

} // namespace costrel::catalog
