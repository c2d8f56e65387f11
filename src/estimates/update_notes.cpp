/*
 * A non-modal, always-on-top dialog that edits one section or location note of an estimate.
 * OpenSectionOrLocationNote finds or creates the note record, loads its NOTES text into the memo
 * and shows the window. Ok, Escape and Delete note all end in close, whose finish step stores the
 * window bounds and, unless the note was removed, writes the memo back with its line count and a
 * new stamp. open_, removed_, section_ and recno_ carry the note from opening to closing. The note
 * views are refreshed after each write so they show it.
 */
#include "estimates/update_notes.h"

#include "data/estimate_data.h"
#include "data/update_stamp.h"
#include "estimates/edit_colour.h"
#include "estimates/note_rules.h"
#include "platform/dbf/table.h"
#include "platform/widgets/buttonless_title.h"
#include "platform/widgets/failure_guard.h"
#include "platform/widgets/message_box.h"
#include "platform/widgets/screen_fit.h"

#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QPushButton>

namespace costrel::estimates {

namespace {

using dataset::TableComponent;

TableComponent& noteView(data::TEstimateData& d, bool section)
{
    return section ? d.WorkOrder1Table : d.WorkOrder2Table;
}

} // namespace

TUpdateNotes::TUpdateNotes(EstimatesContext& context, QWidget* parent) : QDialog(parent), ctx_(context)
{
    setObjectName(QStringLiteral("UpdateNotes"));
    setWindowTitle(QStringLiteral("Update notes"));
    setToolTip(QStringLiteral("Stretch and move this window to any size, position desired"));
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint);
    setModal(false);
    setMinimumSize(MinimumWidth, MinimumHeight);
    NotesMemo = new QPlainTextEdit(this);
    NotesMemo->setObjectName(QStringLiteral("NotesMemo"));
    NotesMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    NotesMemo->setToolTip(QString());
    DeleteNote = new QPushButton(QStringLiteral("Delete note"), this);
    DeleteNote->setObjectName(QStringLiteral("DeleteNote"));
    DeleteNote->setToolTip(QStringLiteral("Permanently remove this note"));
    DeleteNote->setAutoDefault(false);
    Ok = new QPushButton(QStringLiteral("Ok"), this);
    Ok->setObjectName(QStringLiteral("Ok"));
    Ok->setToolTip(QStringLiteral("Close this window"));
    Ok->setAutoDefault(false);
    connect(DeleteNote, &QPushButton::clicked, this, widgets::guarded([this] { DeleteNoteClick(); }));
    connect(Ok, &QPushButton::clicked, this, widgets::guarded([this] { OkClick(); }));
    resize(400, 400);
    // No title bar buttons, not even a close box: the window closes through "Ok" (or "Delete note").
    widgets::UseButtonlessTitleBar(*this);
}

dbf::Table& TUpdateNotes::notesFile(bool section)
{
    data::TEstimateData& d = *ctx_.Data;
    // Reads and writes use WorkOrder1aTable or WorkOrder2aTable when it is open, otherwise the
    // engine table of the view itself.
    TableComponent& instance = section ? d.WorkOrder1aTable : d.WorkOrder2aTable;
    return (instance.isOpen() ? instance : noteView(d, section)).engineTable();
}

void TUpdateNotes::refreshNoteViews()
{
    for (bool section : {true, false})
        if (TableComponent& view = noteView(*ctx_.Data, section); view.isOpen())
            view.refresh();
}

void TUpdateNotes::OpenSectionOrLocationNote(const QString& title, bool section, RecordId pid)
{
    // While a note is open, another request only restores and raises the window and keeps the note
    // already shown, even when the request names a different note.
    if (open_) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
        raise();
        return;
    }
    if (!ctx_.Data || !ctx_.State || !noteView(*ctx_.Data, section).isOpen())
        return;
    data::MainState& state = *ctx_.State;
    NoteTarget target;
    target.section = section;
    target.pid = pid;
    // Without a CurrentItemName callback the note is looked up under an empty name.
    target.name = CurrentItemName ? CurrentItemName(section) : QString();
    dbf::Table& file = notesFile(section);
    TableComponent& ids = noteView(*ctx_.Data, section);
    NewNoteStamps stamps;
    // The id generator runs only when a note has to be created. It captures file, ids and state by
    // reference, which stay valid because FindOrCreateNote runs within this call.
    stamps.newId = [&] {
        // A candidate WID is rejected when the view's file already holds it.
        return state.Ids.NewUniqueId(file.recordCount(), [&ids](RecordId candidate) {
            return ids.keyExistsInFile(QStringLiteral("WID"), candidate);
        });
    };
    stamps.stamp = data::CurrentUpdateStamp(state.NoDaylightSaving);
    stamps.organisation = state.OrganizationId;
    recno_ = FindOrCreateNote(file, target, stamps);
    file.read(recno_);
    NotesMemo->setPlainText(file.text("NOTES"));
    // This refresh lets the views show a note that was just appended.
    refreshNoteViews();

    PaintEditColour(ctx_.EditColor, {NotesMemo});
    open_ = true;
    removed_ = false;
    section_ = section;
    setWindowTitle(title);
    const data::MainState::WindowBounds& b = state.NotesWindowBounds;
    // At the corner it was left at, or over the main window until it has one; whole on the screen.
    resize(std::max(b.width, MinimumWidth), std::max(b.height, MinimumHeight));
    widgets::PlaceAtStoredCornerOrOver(*this, QPoint(b.left, b.top), widgets::ScreenFit::Whole);
    show();
    NotesMemo->setFocus();
}

void TUpdateNotes::OkClick()
{
    close();
}

// Escape closes the window rather than discarding the edit, so finish still stores the text.
void TUpdateNotes::reject()
{
    close();
}

void TUpdateNotes::DeleteNoteClick()
{
    if (!open_)
        return;
    // A memo with no lines is removed without asking.
    if (NoteLineCount(NotesMemo->toPlainText()) > 0) {
        // OK and Cancel, Cancel preselected.
        if (widgets::showMessage(QStringLiteral("Permanently remove this note?"),
                                 QStringLiteral("Costrel Works"), widgets::MessageIcon::Question,
                                 widgets::MessageButtons::OkCancel) != widgets::MessageButton::Ok)
            return;
    }
    RemoveNote(notesFile(section_), recno_, data::CurrentUpdateStamp(ctx_.State->NoDaylightSaving));
    // Setting removed_ stops finish from writing the text back into the note just removed.
    removed_ = true;
    close();
}

void TUpdateNotes::finish()
{
    // The open_ flag is cleared before any work, so a second close event does nothing.
    if (!open_)
        return;
    open_ = false;
    // The frame's corner, as the window is placed by it.
    ctx_.State->NotesWindowBounds = {y(), x(), width(), height()};
    // Every close records the text and its line count, also when nothing was typed.
    if (!removed_)
        StoreNoteOnClose(notesFile(section_), recno_, NotesMemo->toPlainText(),
                         data::CurrentUpdateStamp(ctx_.State->NoDaylightSaving));
    refreshNoteViews();
}

void TUpdateNotes::closeEvent(QCloseEvent* event)
{
    widgets::runShowingFailure([this] { finish(); });
    // The event is accepted after finish has run, so the window closes.
    event->accept();
}

void TUpdateNotes::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Inside the title strip and border the window draws itself.
    const QRect inside = contentsRect();
    const int w = inside.width(), h = inside.height();
    // Below the memo there is room for a 10-pixel gap, 25-pixel buttons and a 10-pixel bottom
    // margin. An inside height of 384 gives a memo of 384 − 8 − 10 − 25 − 10 = 331 pixels.
    NotesMemo->setGeometry(inside.left() + 8, inside.top() + 8, w - 16, h - 8 - 10 - 25 - 10);
    const int buttonsTop = NotesMemo->geometry().bottom() + 1 + 10;
    // Delete note sits at the left margin and is at least 90 pixels wide, or wider if its text
    // needs it.
    DeleteNote->setGeometry(inside.left() + 8, buttonsTop, std::max(90, DeleteNote->sizeHint().width()), 25);
    // Ok is 75 pixels wide, with its right edge 8 pixels inside the right border.
    Ok->setGeometry(inside.right() + 1 - 8 - 75, buttonsTop, 75, 25);
}

} // namespace costrel::estimates
