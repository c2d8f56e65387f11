#include "platform/widgets/record_edit.h"

#include "platform/dataset/table_component.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/own_opens.h"
#include "platform/widgets/message_box.h"

#include <QKeyEvent>
#include <QKeySequence>

namespace costrel::widgets {

namespace {

// The caption of the current record as the rows show it; empty when it cannot be read.
QString currentCaption(const dataset::TableComponent& table)
{
    const QString field = table.captionField();
    if (field.isEmpty() || table.fieldIndex(field) < 0 || table.physicalRecord() == 0)
        return {};
    try {
        return table.value(field).toString().trimmed();
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace

QString RecordHeldElsewhereText(const QString& caption)
{
    return (caption.isEmpty() ? QStringLiteral("This record") : caption) +
           QStringLiteral(" is being changed on another workstation; try again when it is saved");
}

QString RecordHeldHereText(const QString& caption)
{
    return (caption.isEmpty() ? QStringLiteral("This record") : caption) +
           QStringLiteral(" is already being changed elsewhere in Costrel Works; finish that change first");
}

bool BeginRecordEdit(dataset::TableComponent& table)
{
    if (!table.isOpen())
        return false;
    if (table.isEditing())
        return true;
    try {
        table.edit();
        return true;
    } catch (const dbf::DbfError& error) {
        if (error.code() != dbf::ErrorCode::RecordLocked)
            return true;
        // Another view of this program holding the record is no other workstation: the user can go
        // there and finish, so the box says so; neither change waits for or overwrites the other.
        const int recno = table.physicalRecord();
        const bool here = recno > 0 && dbf::recordLockedByOwnOpen(table.engineStructure(), recno);
        const QString caption = currentCaption(table);
        showMessage(here ? RecordHeldHereText(caption) : RecordHeldElsewhereText(caption),
                    QStringLiteral("Note"), MessageIcon::Warning);
        return false;
    } catch (const std::exception&) {
        return true;
    }
}

bool ChangesText(const QKeyEvent& event)
{
    if (event.matches(QKeySequence::Paste) || event.matches(QKeySequence::Cut) ||
        event.matches(QKeySequence::Undo) || event.matches(QKeySequence::Redo))
        return true;
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    if (event.key() == Qt::Key_Backspace || event.key() == Qt::Key_Delete)
        return true;
    const QString text = event.text();
    return !text.isEmpty() && text.at(0).isPrint();
}

} // namespace costrel::widgets
