/*
 * A date edit bound through a DataLink: load shows the field's date, or the current date when the
 * value is not a valid date, and only changes that come neither from load nor from a reload are
 * written back.
 */
#include "platform/widgets/db_date_picker.h"

#include "platform/os/clock.h"
#include "platform/widgets/failure_guard.h"

#include <QScopedValueRollback>

namespace costrel::widgets {

DBDatePicker::DBDatePicker(QWidget* parent) : QDateEdit(parent), link_([this] { load(); }, this)
{
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("M/d/yyyy"));
    connect(this, &QDateEdit::userDateChanged, this, widgets::guarded([this](const QDate& date) {
                // settingDate_ covers the setDate call in load, and loading() covers any other
                // change raised while the link reloads.
                if (!settingDate_ && !link_.loading())
                    link_.write(date);
            }));
}

void DBDatePicker::load()
{
    QDate date = link_.value().toDate();
    setEnabled(link_.active());
    const QScopedValueRollback setting(settingDate_, true);
    setDate(date.isValid() ? date : os::currentDateTime().date());
}

} // namespace costrel::widgets
