/*
 * A dialog for renaming or clearing section and location names across the items of every estimate,
 * and for editing the notes filed under a picked name. Sections and Locations are two Side records
 * built alike; a Side's section flag picks its note view, WorkOrder1Table or WorkOrder2Table, and
 * its field. ShowDialog resets both sides and filters each note view to live notes. A click in a
 * list picks a name, filters that side's note view to the name's notes and enables its actions.
 * Edits in a memo are posted before any move, pick, rename, delete or close, and finish clears the
 * note views' filters when the dialog closes.
 */
#include "estimates/edit_sl_names.h"

#include "data/estimate_data.h"
#include "data/key_lookup.h"
#include "data/update_stamp.h"
#include "estimates/edit_colour.h"
#include "estimates/estimate_item_index.h"
#include "estimates/note_rules.h"
#include "estimates/pick_lists.h"
#include "platform/dataset/filter_text.h"
#include "platform/dbf/table.h"
#include "platform/os/help_opener.h"
#include "platform/widgets/db_navigator.h"
#include "platform/widgets/failure_guard.h"
#include "platform/widgets/fixed_dialog.h"
#include "platform/widgets/message_box.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace costrel::estimates {

namespace {

using dataset::TableComponent;
using widgets::NavigateButton;

// The item field a side works on: SECTION for the section side, LOCATION for the other.
const char* fieldOf(bool section)
{
    return section ? "SECTION" : "LOCATION";
}

// The dialog's size as designed; a longer title or larger text makes it larger.
constexpr QSize DesignSize(520, 470);

// Width of SECTION and LOCATION in estimate.dbf.
constexpr int ItemNameWidth = 40;

} // namespace

// Sets up both sides and the status bar, then sizes the dialog to its layout; it is centred the
// first time it is shown.
TEditSLNames::TEditSLNames(EstimatesContext& context, EstimateItemIndex& items, QWidget* parent)
    : QDialog(parent), ctx_(context), items_(items)
{
    setObjectName(QStringLiteral("EditSLNames"));
    setWindowTitle(QStringLiteral("Edit section / location names"));
    setWindowFlags(widgets::SystemMenuOnlyFlags(true));
    auto* layout = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    layout->addWidget(Pages);
    Sections.section = true;
    Locations.section = false;
    buildSide(Sections, QStringLiteral("section"));
    buildSide(Locations, QStringLiteral("location"));
    Sections.list->setToolTip(QStringLiteral("Type beginning letters to locate section name"));
    Locations.list->setToolTip(QStringLiteral("Type beginning letters to locate location name"));
    Sections.deleteNote->setObjectName(QStringLiteral("DeleteSectionNote"));
    Sections.deleteNote->setToolTip(QStringLiteral("Remove empty section note name"));
    Locations.deleteNote->setObjectName(QStringLiteral("DeleteLocationName"));
    Locations.deleteNote->setToolTip(QStringLiteral("Remove empty location note name"));
    Pages->addTab(Sections.tab, QStringLiteral("Section list"));
    Pages->addTab(Locations.tab, QStringLiteral("Location list"));

    auto* bottom = new QHBoxLayout;
    auto* bar = new QStatusBar(this);
    bar->setSizeGripEnabled(false);
    statusPanel_ = new QLabel(bar);
    statusPanel_->setObjectName(QStringLiteral("StatusPanel"));
    bar->addWidget(statusPanel_, 1);
    Help = new QPushButton(QStringLiteral("Help"), this);
    Help->setObjectName(QStringLiteral("Help"));
    Help->setAutoDefault(false);
    bottom->addWidget(bar, 1);
    bottom->addWidget(Help);
    layout->addLayout(bottom);

    connect(Sections.list, &QListWidget::itemClicked, this, widgets::guarded([this] { SectionListClick(); }));
    connect(Locations.list, &QListWidget::itemClicked, this,
            widgets::guarded([this] { LocationListClick(); }));
    connect(Sections.changeAll, &QPushButton::clicked, this,
            widgets::guarded([this] { ChangeAllSectionsClick(); }));
    connect(Locations.changeAll, &QPushButton::clicked, this,
            widgets::guarded([this] { ChangeAllLocationsClick(); }));
    connect(Sections.deleteNote, &QPushButton::clicked, this,
            widgets::guarded([this] { DeleteSectionNoteClick(); }));
    connect(Locations.deleteNote, &QPushButton::clicked, this,
            widgets::guarded([this] { DeleteLocationNameClick(); }));
    // Before the navigator moves, that side's memo is posted, so typed notes are written to the
    // record they were typed for.
    for (Side* side : {&Sections, &Locations}) {
        side->navigator->setBeforeAction([this, side](NavigateButton) {
            postMemo(*side);
            return true;
        });
    }
    Sections.navigator->setOnClick([this](NavigateButton) { SectionNoteNavigatorClick(); });
    Locations.navigator->setOnClick([this](NavigateButton) { LocationNoteNavigatorClick(); });
    connect(Help, &QPushButton::clicked, this, widgets::guarded([this] { HelpClick(); }));
    widgets::FixSizeToLayout(*this, DesignSize);
    widgets::CentreOnScreenAtFirstShow(*this);
}

TEditSLNames::~TEditSLNames() = default;

// The name is capitalised for object names: "section" gives "SectionList", "NewSectionName",
// "ChangeAllSections", "SectionNoteNavigator" and "SectionNotesMemo". The list spans rows 0 to 6
// of column 0, and the other controls sit in columns 1 and 2.
void TEditSLNames::buildSide(Side& side, const QString& name)
{
    const QString Name = name.left(1).toUpper() + name.mid(1);
    side.tab = new QWidget(Pages);
    auto* tabLayout = new QVBoxLayout(side.tab);
    side.group = new QGroupBox(QStringLiteral("Edit ") + name + QStringLiteral(" names"), side.tab);
    tabLayout->addWidget(side.group);
    auto* grid = new QGridLayout(side.group);
    side.list = new QListWidget(side.group);
    side.list->setObjectName(Name + QStringLiteral("List"));
    grid->addWidget(side.list, 0, 0, 7, 1);
    side.newNameLabel = new QLabel(QStringLiteral("Enter new ") + name + QStringLiteral(" name"), side.group);
    grid->addWidget(side.newNameLabel, 0, 1, 1, 2);
    side.newName = new QLineEdit(side.group);
    side.newName->setObjectName(QStringLiteral("New") + Name + QStringLiteral("Name"));
    side.newName->setMaxLength(ItemNameWidth);
    grid->addWidget(side.newName, 1, 1, 1, 2);
    side.changeAll = new QPushButton(QStringLiteral("Change all to new name"), side.group);
    side.changeAll->setObjectName(QStringLiteral("ChangeAll") + Name + QStringLiteral("s"));
    side.changeAll->setAutoDefault(false);
    grid->addWidget(side.changeAll, 2, 1, 1, 2);
    side.navigator = new widgets::DBNavigator(side.group);
    side.navigator->setObjectName(Name + QStringLiteral("NoteNavigator"));
    side.navigator->setVisibleButtons(
        {NavigateButton::First, NavigateButton::Prior, NavigateButton::Next, NavigateButton::Last});
    grid->addWidget(side.navigator, 3, 1, 1, 2, Qt::AlignLeft);
    side.memo = new QPlainTextEdit(side.group);
    side.memo->setObjectName(Name + QStringLiteral("NotesMemo"));
    grid->addWidget(side.memo, 4, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Customer:"), side.group), 5, 1);
    side.companyName = new QLabel(side.group);
    side.companyName->setObjectName(Name + QStringLiteral("NoteCompanyName"));
    grid->addWidget(side.companyName, 5, 2);
    grid->addWidget(new QLabel(QStringLiteral("Estimate:"), side.group), 6, 1);
    side.projectName = new QLabel(side.group);
    side.projectName->setObjectName(Name + QStringLiteral("NoteProjectName"));
    grid->addWidget(side.projectName, 6, 2);
    side.deleteNote = new QPushButton(QStringLiteral("Delete note"), side.group);
    side.deleteNote->setAutoDefault(false);
    grid->addWidget(side.deleteNote, 7, 1, 1, 2, Qt::AlignLeft);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);
}

// Both note views must be open as well as State and Data, since each side uses one of them.
bool TEditSLNames::ready() const
{
    return ctx_.State && ctx_.Data && ctx_.Data->WorkOrder1Table.isOpen() &&
           ctx_.Data->WorkOrder2Table.isOpen();
}

TableComponent& TEditSLNames::noteView(const Side& side) const
{
    return side.section ? ctx_.Data->WorkOrder1Table : ctx_.Data->WorkOrder2Table;
}

QString TEditSLNames::statusText() const
{
    return statusPanel_->text();
}

// Repaints at once, so the text shows while a long rename is still running.
void TEditSLNames::status(const QString& text)
{
    statusPanel_->setText(text);
    statusPanel_->repaint();
}

// When already open, it is only restored from minimised and raised, so typed state is kept.
void TEditSLNames::ShowDialog()
{
    if (open_) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
        raise();
        return;
    }
    if (!ready())
        return;
    const QString s = ctx_.ItemColumnTitle ? ctx_.ItemColumnTitle(4) : QString();
    const QString l = ctx_.ItemColumnTitle ? ctx_.ItemColumnTitle(5) : QString();
    // Without a section title (s) or a location title (l) there is nothing to edit, so the dialog
    // is not shown.
    if (s.isEmpty() && l.isEmpty())
        return;
    open_ = true;
    PaintEditColour(ctx_.EditColor, {Sections.list, Sections.newName, Sections.memo, Locations.list,
                                     Locations.newName, Locations.memo});
    EstimatesContext::call(CloseNotesWindow);
    data::TEstimateData& d = *ctx_.Data;
    // The two id look-ups are built on the first show and reused by every later opening.
    if (!estimateById_) {
        estimateById_ = std::make_unique<data::KeyLookup>(d.ProjectsTable3, QStringLiteral("PID"));
        customerById_ = std::make_unique<data::KeyLookup>(d.CompanyTable2, QStringLiteral("CID"));
    }
    for (Side* side : {&Sections, &Locations}) {
        TableComponent& view = noteView(*side);
        view.setFilter(QStringLiteral("NOT DELETEDX"));
        view.setFiltered(true);
        view.refresh();
        const QString title = side->section ? s : l;
        const int page = Pages->indexOf(side->tab);
        // A side with no title hides its group and gets an empty tab caption.
        side->group->setVisible(!title.isEmpty());
        Pages->setTabText(page, title.isEmpty() ? QString() : title + QStringLiteral(" list"));
        side->group->setTitle(QStringLiteral("Edit ") + title + QStringLiteral(" names"));
        side->newNameLabel->setText(QStringLiteral("Enter new ") + title + QStringLiteral(" name:"));
        side->newName->clear();
        fillList(*side);
        side->found = 0;
        side->pickedNow = false;
        // Nothing acts on a name until one is picked in this opening.
        side->changeAll->setEnabled(false);
        side->deleteNote->setEnabled(false);
        side->navigator->setDataSource(nullptr);
        side->navigator->setEnabled(false);
        side->memo->clear();
        side->memo->setReadOnly(true);
        side->companyName->clear();
        side->projectName->clear();
    }
    // For example s "Section" and l "Location" give "Edit Section / Location notes"; with s empty
    // the title is "Edit Location notes".
    setWindowTitle(QStringLiteral("Edit ") + s +
                   (!s.isEmpty() && !l.isEmpty() ? QStringLiteral(" / ") : QString()) + l +
                   QStringLiteral(" notes"));
    // When only one title is set, that side's tab is shown.
    if (s.isEmpty())
        Pages->setCurrentWidget(Locations.tab);
    else if (l.isEmpty())
        Pages->setCurrentWidget(Sections.tab);
    status(QString());
    // Its size follows the fields in use and the title.
    widgets::FixSizeToLayout(*this, DesignSize);
    // Application-modal while open; show() returns at once.
    setWindowModality(Qt::ApplicationModal);
    show();
}

// Rebuilt from the items of the current estimate, with pid 0 when no estimate is current. The list
// stays empty when there is no item walker.
void TEditSLNames::fillList(Side& side)
{
    side.list->clear();
    const RecordId pid = ctx_.Data && ctx_.Data->ProjectsTable.hasRecord()
                             ? ctx_.Data->ProjectsTable.integer(QStringLiteral("PID"))
                             : 0;
    if (items_.walker())
        side.list->addItems(EstimateRowPickList(items_, pid, fieldOf(side.section)));
}

// Keeps the user near the changed name after a rebuild: pickedIndex 3 selects row 2. pickedIndex 0
// gives row -1 and clears the selection.
void TEditSLNames::selectBefore(Side& side)
{
    side.list->setCurrentRow(side.pickedIndex - 1);
    if (side.pickedIndex <= 0)
        side.list->clearSelection();
}

void TEditSLNames::SectionListClick()
{
    listClick(Sections);
}

void TEditSLNames::LocationListClick()
{
    listClick(Locations);
}

// The memo is posted first, while the note view still holds the previous name's note.
void TEditSLNames::listClick(Side& side)
{
    if (!open_ || !side.list->currentItem())
        return;
    postMemo(side);
    side.picked = side.list->currentItem()->text().trimmed();
    side.pickedIndex = side.list->currentRow();
    side.pickedNow = true;
    side.newName->setText(side.picked);
    side.changeAll->setEnabled(true);
    side.deleteNote->setEnabled(true);
    // The name is a quoted literal: a quote in a name is part of the name.
    TableComponent& view = noteView(side);
    // Only live notes that have at least one line count as notes of this name.
    view.setFilter(
        QStringLiteral("(NOT DELETEDX) AND (NLINES > 0) AND (") +
        dataset::textEqualsTerm(QString::fromLatin1(fieldOf(side.section)), NoteNameKey(side.picked)) +
        QStringLiteral(")"));
    view.setFiltered(true);
    view.refresh();
    view.first();
    // found also gates postMemo, loadMemo and deleteName.
    side.found = view.recordCount();
    if (side.found == 0) {
        side.navigator->setDataSource(nullptr);
        side.navigator->setEnabled(false);
        status(QStringLiteral("No notes found in any estimate"));
    } else {
        side.navigator->setDataSource(side.section ? &ctx_.Data->WorkOrder1Source
                                                   : &ctx_.Data->WorkOrder2Source);
        side.navigator->setEnabled(true);
        status(QString::number(side.found) + QStringLiteral(" notes found in all estimates"));
    }
    loadMemo(side);
    showNoteOwner(side);
}

// Marking the document unmodified means postMemo writes only what the user changes after this
// load.
void TEditSLNames::loadMemo(Side& side)
{
    const TableComponent& view = noteView(side);
    const bool shown = side.found > 0 && view.hasRecord();
    side.memo->setPlainText(shown ? view.text(QStringLiteral("NOTES")) : QString());
    side.memo->setReadOnly(!shown);
    side.memo->document()->setModified(false);
}

// Writes only when the side has notes, the memo was edited and the view has a record. NLINES is
// recounted from the text and the record is stamped.
void TEditSLNames::postMemo(Side& side)
{
    TableComponent& view = noteView(side);
    if (side.found == 0 || !side.memo->document()->isModified() || !view.hasRecord())
        return;
    const QString text = side.memo->toPlainText();
    view.edit();
    view.setText(QStringLiteral("NOTES"), text);
    view.setNumber(QStringLiteral("NLINES"), NoteLineCount(text));
    view.setNumber(QStringLiteral("UPDATE"), data::CurrentUpdateStamp(ctx_.State->NoDaylightSaving));
    view.post();
    side.memo->document()->setModified(false);
}

// Clears both labels first, so a failed look-up never leaves the previous note's owner showing.
// The chain goes from the note's PID to the estimate, then from the estimate's CID to the
// customer.
void TEditSLNames::showNoteOwner(Side& side)
{
    side.companyName->clear();
    side.projectName->clear();
    const TableComponent& view = noteView(side);
    if (side.found <= 0 || !view.hasRecord() || !estimateById_)
        return;
    // A look-up turned away while another reads its file shows the names again once that has ended.
    auto again = [this, &side] { showNoteOwner(side); };
    const TableComponent* estimate =
        estimateById_->find(view.integer(QStringLiteral("PID")), side.projectName, again);
    if (!estimate)
        return;
    const QString description = estimate->text(QStringLiteral("DESC"));
    const TableComponent* customer =
        customerById_->find(estimate->integer(QStringLiteral("CID")), side.companyName, again);
    if (!customer)
        return;
    side.companyName->setText(customer->text(QStringLiteral("NAME")));
    side.projectName->setText(description);
}

void TEditSLNames::SectionNoteNavigatorClick()
{
    navigatorClick(Sections);
}

void TEditSLNames::LocationNoteNavigatorClick()
{
    navigatorClick(Locations);
}

// Runs after the navigator has moved; the old record's memo was already posted by the
// before-action.
void TEditSLNames::navigatorClick(Side& side)
{
    loadMemo(side);
    showNoteOwner(side);
}

void TEditSLNames::ChangeAllSectionsClick()
{
    changeAll(Sections);
}

void TEditSLNames::ChangeAllLocationsClick()
{
    changeAll(Locations);
}

// Acts only on a name picked in this opening and only while the item walker is open.
void TEditSLNames::changeAll(Side& side)
{
    if (!open_ || !side.pickedNow || !items_.walker() || !items_.walker()->isOpen())
        return;
    postMemo(side);
    const QString newName = side.newName->text();
    const QString oldName = side.picked;
    // An empty or unchanged name changes nothing and clears the status.
    if (newName.isEmpty() || newName == oldName) {
        status(QString());
        return;
    }
    data::TEstimateData& d = *ctx_.Data;
    data::MainState& state = *ctx_.State;
    TableComponent& notes = noteView(side);
    // Renames in both the items and that side's notes; the lambda gives each write its own stamp.
    RenameEverywhere(items_.walker()->engineTable(), notes.engineTable(), side.section, oldName, newName,
                     [&state] { return data::CurrentUpdateStamp(state.NoDaylightSaving); });
    notes.refresh();
    if (d.EstimateTable.isOpen())
        d.EstimateTable.refresh();
    EstimatesContext::call(side.section ? ctx_.FillSectionPickList : ctx_.FillLocationPickList);
    fillList(side);
    selectBefore(side);
    loadMemo(side);
    showNoteOwner(side);
    // The new name in the message is cut to NoteNameWidth characters.
    status(oldName + QStringLiteral(" changed to ") + newName.left(NoteNameWidth));
    side.newName->clear();
}

void TEditSLNames::DeleteSectionNoteClick()
{
    deleteName(Sections);
}

void TEditSLNames::DeleteLocationNameClick()
{
    deleteName(Locations);
}

// A name that still has notes with lines cannot be removed. Otherwise, after an OK, the name is
// cleared from the items of every estimate.
void TEditSLNames::deleteName(Side& side)
{
    if (!open_ || !side.pickedNow || !items_.walker() || !items_.walker()->isOpen())
        return;
    postMemo(side);
    if (side.found > 0) {
        status(QStringLiteral("Delete of non-empty note is not allowed"));
        return;
    }
    // OK and Cancel, Cancel preselected.
    if (widgets::showMessage(QStringLiteral("Remove the name ") + side.picked +
                                 QStringLiteral(" from the items of every estimate?"),
                             QStringLiteral("Costrel Works"), widgets::MessageIcon::Question,
                             widgets::MessageButtons::OkCancel) != widgets::MessageButton::Ok)
        return;
    data::MainState& state = *ctx_.State;
    // Only the item table is passed; the name has no notes with lines at this point.
    ClearNameEverywhere(items_.walker()->engineTable(), side.section, side.picked,
                        [&state] { return data::CurrentUpdateStamp(state.NoDaylightSaving); });
    if (ctx_.Data->EstimateTable.isOpen())
        ctx_.Data->EstimateTable.refresh();
    EstimatesContext::call(side.section ? ctx_.FillSectionPickList : ctx_.FillLocationPickList);
    fillList(side);
    selectBefore(side);
}

// A help page that fails to open is reported in the status bar, not in a message box.
void TEditSLNames::HelpClick()
{
    if (!os::openHelpPage(QStringLiteral("Edit_notes.htm")))
        status(QStringLiteral("The help page Edit_notes.htm could not be opened."));
}

// Esc goes through close(), so closeEvent and finish run as for any other close.
void TEditSLNames::reject()
{
    close();
}

// Both memos are posted while open_ is still set; the navigators are then detached and the note
// views unfiltered.
void TEditSLNames::finish()
{
    if (!open_)
        return;
    for (Side* side : {&Sections, &Locations})
        postMemo(*side);
    open_ = false;
    for (Side* side : {&Sections, &Locations}) {
        side->navigator->setDataSource(nullptr);
        TableComponent& view = noteView(*side);
        if (view.isOpen()) {
            view.setFiltered(false);
            view.refresh();
        }
    }
}

// finish runs inside runShowingFailure, and the close is accepted either way.
void TEditSLNames::closeEvent(QCloseEvent* event)
{
    widgets::runShowingFailure([this] { finish(); });
    event->accept();
}

} // namespace costrel::estimates
