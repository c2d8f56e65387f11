/*
 * Builds the Bid document tab on a given sheet widget: data-bound edits and memos for the bid's
 * texts, a date picker, the template and addendum options, and the buttons. Every control sits at
 * an absolute position that placeControls recomputes on each resize of the sheet. attach points
 * the bound controls at the bid data source; until then ctx_.Data is null, so hasBid is false and
 * most handlers do nothing. RefreshBidDocument fills the unbound controls from the current bid,
 * and storeBidField writes user choices back to it. placeControls finds labels by the object names
 * given at build time, so those names must match.
 */
#include "bids/bid_document_page.h"

#include "bids/bid_document_rules.h"
#include "bids/bid_number.h"
#include "bids/item_description_lines.h"
#include "data/change_tracking.h"
#include "data/estimate_data.h"
#include "platform/dataset/table_component.h"
#include "platform/widgets/db_edit.h"
#include "platform/widgets/db_memo.h"
#include "platform/widgets/failure_guard.h"
#include "platform/widgets/paint_once.h"
#include "platform/widgets/radio_group.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QTextOption>

#include <algorithm>

namespace costrel::bids {

namespace {

using dataset::TableComponent;

// Sets the object name that placeControls looks labels up by. The tooltip is set only when a hint
// is given.
template <typename W> W* named(W* widget, const char* name, const QString& hint = {})
{
    widget->setObjectName(QString::fromLatin1(name));
    if (!hint.isEmpty())
        widget->setToolTip(hint);
    return widget;
}

// A null widget is skipped, such as the empty slot in the last button row. Negative sizes are
// clamped to 0.
void place(QWidget* widget, int left, int top, int width, int height)
{
    if (widget)
        widget->setGeometry(left, top, std::max(0, width), std::max(0, height));
}

// A template alignment code of 0 is left and 1 is centred; any other value, such as 2 or -1, is
// right.
Qt::Alignment alignmentOf(std::int64_t code)
{
    return code == 0 ? Qt::AlignLeft : code == 1 ? Qt::AlignHCenter : Qt::AlignRight;
}

// Double clicks on the read-only bid number.
class DoubleClickFilter : public QObject {
public:
    DoubleClickFilter(QObject* parent, std::function<void()> handler)
        : QObject(parent), handler_(std::move(handler))
    {
    }
    // The double click runs the handler through runShowingFailure. The event is not consumed,
    // since QObject::eventFilter returns false, so the label still receives it.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonDblClick)
            widgets::runShowingFailure(handler_);
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> handler_;
};

const QString DescriptionHint =
    QStringLiteral("Lines preceeding long project description-- edit as desired or leave blank.");

} // namespace

// The sheet is the page's parent, so the page is deleted with it. Controls are built and placed
// once before any resize arrives.
BidDocumentPage::BidDocumentPage(QWidget* sheet, BidDocumentContext context)
    : QObject(sheet), Sheet(sheet), ctx_(std::move(context))
{
    build();
    placeControls();
    // The page follows the window's size.
    sheet->installEventFilter(this);
}

// Only resize events of the sheet trigger a new layout. No event is consumed.
bool BidDocumentPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Sheet && event->type() == QEvent::Resize)
        placeControls();
    return QObject::eventFilter(watched, event);
}

BidDocumentPage::~BidDocumentPage() = default;

namespace {

widgets::DBEdit* addEdit(QWidget* sheet, const char* name, const char* field, const QString& hint)
{
    auto* e = named(new widgets::DBEdit(sheet), name, hint);
    e->setDataField(QString::fromLatin1(field));
    return e;
}

QLabel* addLabel(QWidget* sheet, const char* caption, const char* name)
{
    return named(new QLabel(QString::fromLatin1(caption), sheet), name);
}

} // namespace

// The member handler is called on this page through widgets::guarded when the button is clicked.
QPushButton* BidDocumentPage::addButton(const char* name, const char* caption, const QString& hint,
                                        void (BidDocumentPage::*handler)())
{
    auto* b = named(new QPushButton(QString::fromLatin1(caption), Sheet), name, hint);
    connect(b, &QPushButton::clicked, this, widgets::guarded([this, handler] { (this->*handler)(); }));
    return b;
}

// Every widget must exist before placeControls runs, since it places them all.
void BidDocumentPage::build()
{
    buildTextFields();
    buildDatePicker();
    buildAddendumOptions();
    buildButtons();
}

void BidDocumentPage::buildTextFields()
{
    QWidget* s = Sheet;
    auto edit = [s](const char* name, const char* field, const QString& hint) {
        return addEdit(s, name, field, hint);
    };
    auto label = [s](const char* caption, const char* name) { return addLabel(s, caption, name); };

    label("Description", "DescriptionLabel");
    DBEdit27 = edit("DBEdit27", "DESC", QStringLiteral("Short project description"));
    label("Desc, line 2", "Line2Label");
    DBEdit24 = edit("DBEdit24", "TEXT1", DescriptionHint);
    label("Desc, line 3", "Line3Label");
    DBEdit25 = edit("DBEdit25", "TEXT2", DescriptionHint);
    DBEdit42 = edit("DBEdit42", "TEXT3", QStringLiteral("The bid number caption. Edit as desired"));
    // Unlike the other fields, the bid number is a plain label with no data field. ShowBidNumber
    // sets its text, and double clicks reach DBEdit23DblClick through the filter.
    DBEdit23 = named(new QLabel(s), "DBEdit23", QStringLiteral("Double click to edit bid number"));
    DBEdit23->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    DBEdit23->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The filter's parent is the page, so it lives as long as the page.
    DBEdit23->installEventFilter(new DoubleClickFilter(this, [this] { DBEdit23DblClick(); }));
    label("Title", "TitleLabel");
    DBEdit33 = edit("DBEdit33", "TITLE", QStringLiteral("Enter your preferred bid document title here."));
    label("Project description", "ProjectDescriptionLabel");
    DBMemo1 =
        named(new widgets::DBMemo(s), "DBMemo1",
              QStringLiteral("Long project description-- edit as desired.\n\nYou can paste (Ctrl+V) any "
                             "text from Windows clipboard."));
    DBMemo1->setDataField(QStringLiteral("PDESC"));
    // Set again in applyTemplateLook after the template's alignment is applied.
    DBMemo1->setTabStopDistance(ProjectDescriptionTabStop);
    // Lines show as typed: the item tables that "Add estimate details" writes keep each subtotal on the
    // line of its item, the box scrolling sideways where it is narrower than they are.
    DBMemo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    label("Subtotal", "SubtotalLabel");
    DBEdit26 = edit("DBEdit26", "TEXT4", QStringLiteral("Label for Project total not including taxes."));
    label("Taxes", "TaxesLabel");
    DBEdit28 = edit("DBEdit28", "TEXT5", QStringLiteral("Label for tax amount."));
    label("Grand total", "GrandTotalLabel");
    DBEdit29 = edit("DBEdit29", "TEXT6", QStringLiteral("Label for the grand total amount."));
    label("Terms header", "TermsLabel");
    DBEdit30 = edit("DBEdit30", "TEXT7", QStringLiteral("Label for any legal terms"));
    DBMemo2 =
        named(new widgets::DBMemo(s), "DBMemo2",
              QStringLiteral("Terms text near bottom of bid-- edit as desired.\n\nYou can paste (Ctrl+V) in "
                             "text from Windows clipboard."));
    DBMemo2->setDataField(QStringLiteral("TERMS"));
    label("Signature", "SignatureLabel");
    DBEdit31 =
        edit("DBEdit31", "SIG1", QStringLiteral("The name of the person responsible for the bid document."));
    DBEdit32 = edit("DBEdit32", "SIG2", QStringLiteral("The title of the person above."));
}

void BidDocumentPage::buildDatePicker()
{
    QWidget* s = Sheet;
    addLabel(s, "Pick date for bid:", "DateLabel");
    DatePicker = named(new QDateEdit(s), "DatePicker", QStringLiteral("Click to see calendar"));
    DatePicker->setCalendarPopup(true);
    DateUpDown = named(new QSpinBox(s), "DateUpDown");
    // The value only serves to count steps. Starting from 0, 100 steps down or 150 up reach the
    // limits; with wrapping off, further clicks change neither the value nor the date.
    DateUpDown->setRange(-100, 150);
    DateUpDown->setWrapping(false);
    DateUpDown->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    DateUpDown->setFixedWidth(18);
    // Transparent text hides the step count, leaving just the arrows.
    DateUpDown->setStyleSheet(QStringLiteral("QSpinBox { color: transparent; }"));
    // The up-down only counts clicks: each step moves the date by a day.
    connect(DateUpDown, &QSpinBox::valueChanged, this, widgets::guarded([this](int value) {
                // The "last" property is unset at first, and toInt then gives 0, matching the
                // box's starting value. For example, 0 to 1 moves the date +1 day and 3 to 2 moves
                // it -1 day.
                DateUpDownClick(value - DateUpDown->property("last").toInt());
                DateUpDown->setProperty("last", value);
            }));
}

void BidDocumentPage::buildAddendumOptions()
{
    QWidget* s = Sheet;
    TemplateGroup = named(new QGroupBox(QStringLiteral("Template selection"), s), "TemplateGroup");
    TemplateSelector = named(new QComboBox(TemplateGroup), "TemplateSelector");
    TemplateSelector->setEditable(true);
    // activated fires for the user's pick, not for setCurrentText in RefreshBidDocument, so
    // refreshing never switches templates.
    connect(TemplateSelector, &QComboBox::activated, this,
            widgets::guarded([this] { TemplateSelectorClick(); }));

    LineItemsSelection = named(new widgets::RadioGroup(QStringLiteral("Addendum"), s), "LineItemsSelection",
                               QStringLiteral("Includes markup"));
    LineItemsSelection->setItems(
        {QStringLiteral("None"), QStringLiteral("Estimate details"), QStringLiteral("Sections")});
    LineItemsSelection->arrangeInColumns(1); // tight rows: three of them fit the box's height
    LineItemsSelection->setItemIndex(0);
    LineItemsSelection->setOnClick([this] { LineItemsSelectionClick(); });
    IncludeUnitLengths = named(new QCheckBox(QStringLiteral("Include units and lengths in addendum"), s),
                               "IncludeUnitLengths");
    // Stays disabled until "Estimate details" (index 1) is chosen.
    IncludeUnitLengths->setEnabled(false);
    PutTotalsInDesc =
        named(new QCheckBox(QStringLiteral("Insert totals in project description"), s), "PutTotalsInDesc",
              QStringLiteral("Insert overall totals into project description when adding estimate "
                             "description."));
    PutEstimateSummaryInDesc = named(
        new QCheckBox(QStringLiteral("Insert estimate summary in project description"), s),
        "PutEstimateSummaryInDesc",
        QStringLiteral("Insert individual estimate totals into project description when adding estimate "
                       "description."));
    // toggled also fires when RefreshBidDocument sets the boxes; userChoice screens those calls
    // out through settingControls_.
    connect(PutTotalsInDesc, &QCheckBox::toggled, this, widgets::guarded([this] { PutTotalsInDescClick(); }));
    connect(PutEstimateSummaryInDesc, &QCheckBox::toggled, this,
            widgets::guarded([this] { PutEstimateSummaryInDescClick(); }));
}

void BidDocumentPage::buildButtons()
{
    auto button = [this](const char* name, const char* caption, const QString& hint,
                         void (BidDocumentPage::*h)()) { return addButton(name, caption, hint, h); };
    BidPreview = button("BidPreview", "Preview bid document", {}, &BidDocumentPage::BidPreviewClick);
    BidPrint = button("BidPrint", "Print bid document", {}, &BidDocumentPage::BidPrintClick);
    CallSendEMail = button("CallSendEMail", "Send bid via E-Mail",
                           QStringLiteral("Send bid document via E-Mail attachment"),
                           &BidDocumentPage::CallSendEMailClick);
    SetupBidFormat =
        button("SetupBidFormat", "Setup document templates", {}, &BidDocumentPage::SetupBidFormatClick);
    ResetDefaultText =
        button("ResetDefaultText", "Reset default text", QStringLiteral("Reset to standard text fields"),
               &BidDocumentPage::ResetDefaultTextClick);
    PasteClipboard = button("PasteClipboard", "Paste",
                            QStringLiteral("Paste Windows clipboard text into project description."),
                            &BidDocumentPage::PasteClipboardClick);
    AddText = button("AddText", "Add estimate details",
                     QStringLiteral("Add estimate line items to project description"),
                     &BidDocumentPage::AddTextClick);
    AddEstimateDesc = button("AddEstimateDesc", "Add estimate desc",
                             QStringLiteral("Add estimate description to project description."),
                             &BidDocumentPage::AddEstimateDescClick);
    ResetEstimateDesc =
        button("ResetEstimateDesc", "Clear estimate desc", QStringLiteral("Remove project description text"),
               &BidDocumentPage::ResetEstimateDescClick);
}

// Binds the eleven edits and both memos to the bid source and gives the page its data and change
// tracking. The handlers need this call before they act on a bid.
void BidDocumentPage::attach(data::TEstimateData* data, data::ChangeTracking* changes)
{
    ctx_.Data = data;
    ctx_.Changes = changes;
    for (widgets::DBEdit* e : {DBEdit27, DBEdit24, DBEdit25, DBEdit42, DBEdit26, DBEdit28, DBEdit29, DBEdit30,
                               DBEdit33, DBEdit31, DBEdit32})
        e->setDataSource(&data->BidSource);
    DBMemo1->setDataSource(&data->BidSource);
    DBMemo2->setDataSource(&data->BidSource);
}

void BidDocumentPage::placeControls()
{
    // A smaller sheet is laid out as if it were 860 by 480, so controls then extend past its
    // edges.
    const int w = std::max(Sheet->width(), 860);
    const int h = std::max(Sheet->height(), 480);
    auto at = [this](const char* name) { return Sheet->findChild<QWidget*>(QString::fromLatin1(name)); };
    // The right column starts 300 from the right edge. At a width of 860, right is 560 and editW
    // is 428.
    const int labelW = 110, editL = 120, right = w - 300;
    const int editW = right - editL - 12;
    int y = 8;
    place(at("DescriptionLabel"), 8, y + 3, labelW, 20);
    // The first row shares editW: the short description ends 8 before the caption edit (90 wide),
    // which ends 4 before the 88-wide bid number at the right edge.
    place(DBEdit27, editL, y, editW - 190, 22);
    place(DBEdit42, editL + editW - 182, y, 90, 22);
    place(DBEdit23, editL + editW - 88, y, 88, 22);
    y += 26;
    place(at("Line2Label"), 8, y + 3, labelW, 20);
    place(DBEdit24, editL, y, editW, 22);
    y += 26;
    place(at("Line3Label"), 8, y + 3, labelW, 20);
    place(DBEdit25, editL, y, editW, 22);
    y += 26;
    place(at("TitleLabel"), 8, y + 3, labelW, 20);
    place(DBEdit33, editL, y, editW, 22);
    y += 26;
    place(at("ProjectDescriptionLabel"), 8, y + 3, labelW, 20);
    // The long description takes the height the rows below leave free. At a height of 480, y is
    // 112 here, so memoH is 480 - 112 - 156 - 80 = 132.
    const int memoH = h - y - 6 * 26 - 80;
    place(DBMemo1, editL, y, editW, memoH);
    y += memoH + 18; // room for the captions above the taxes and grand total
    // Three equal widths with two gaps of 8: an editW of 428 gives 137 each.
    const int third = (editW - 16) / 3;
    place(at("SubtotalLabel"), 8, y + 3, labelW, 20);
    place(DBEdit26, editL, y, third, 22);
    // The Taxes and Grand total captions sit 16 above their edits, inside the 18-pixel gap left
    // after the memo.
    place(at("TaxesLabel"), editL + third + 8, y - 16, third, 16);
    place(DBEdit28, editL + third + 8, y, third, 22);
    place(at("GrandTotalLabel"), editL + 2 * third + 16, y - 16, third, 16);
    place(DBEdit29, editL + 2 * third + 16, y, third, 22);
    y += 26;
    place(at("TermsLabel"), 8, y + 3, labelW, 20);
    place(DBEdit30, editL, y, editW, 22);
    y += 26;
    place(DBMemo2, editL, y, editW, 70);
    y += 74;
    place(at("SignatureLabel"), 8, y + 3, labelW, 20);
    const int half = (editW - 8) / 2;
    place(DBEdit31, editL, y, half, 22);
    place(DBEdit32, editL + half + 8, y, half, 22);

    // The right column runs to 8 short of the edge: at a width of 860 it is 292 wide.
    const int rx = right, rw = w - right - 8;
    int ry = 8;
    place(at("DateLabel"), rx, ry + 3, 110, 20);
    // The picker stops short so the 18-wide up-down fits at the column's right edge.
    place(DatePicker, rx + 112, ry, rw - 132, 22);
    place(DateUpDown, rx + rw - 18, ry, 18, 22);
    ry += 30;
    place(TemplateGroup, rx, ry, rw, 52);
    // Coordinates are inside TemplateGroup, which is the selector's parent.
    place(TemplateSelector, 8, 20, rw - 16, 24);
    ry += 58;
    // As high as its items need: a third choice comes with a section or location field.
    const int addendumHeight = std::max(74, LineItemsSelection->sizeHint().height());
    LineItemsSelection->setGeometry(rx, ry, rw, addendumHeight);
    ry += addendumHeight + 4;
    place(IncludeUnitLengths, rx, ry, rw, 20);
    ry += 22;
    place(PutTotalsInDesc, rx, ry, rw, 20);
    ry += 22;
    place(PutEstimateSummaryInDesc, rx, ry, rw, 20);
    ry += 28;
    // At rw 292, bw is 144 and the second button starts at rx + 148.
    const int bw = (rw - 4) / 2; // two buttons a row, 4 apart
    const std::pair<QPushButton*, QPushButton*> rows[] = {{BidPreview, BidPrint},
                                                          {CallSendEMail, SetupBidFormat},
                                                          {ResetDefaultText, PasteClipboard},
                                                          {AddText, AddEstimateDesc},
                                                          {ResetEstimateDesc, nullptr}};
    for (const auto& [a, b] : rows) {
        place(a, rx, ry, bw, 26);
        place(b, rx + rw - bw, ry, bw, 26);
        ry += 30;
    }
}

// False before attach, when ctx_.Data is null, or when the bid table has no current record. Most
// handlers return early on false.
bool BidDocumentPage::hasBid() const
{
    return ctx_.Data && ctx_.Data->BidTable.hasRecord();
}

std::int64_t BidDocumentPage::currentBidId() const
{
    // Gives 0 when there is no current bid.
    return hasBid() ? ctx_.Data->BidTable.integer(QStringLiteral("BIDID")) : 0;
}

QString BidDocumentPage::CurrentBidName() const
{
    return hasBid() ? ctx_.Data->BidTable.text(QStringLiteral("DESC")) : QString();
}

// Does nothing when no change tracking was attached.
void BidDocumentPage::noteBid()
{
    if (ctx_.Changes)
        ctx_.Changes->NoteBidChanged(currentBidId());
}

void BidDocumentPage::ShowBidNumber(double number)
{
    // The number is formatted by FormatBidNumber, then widgets::showNow is called on the label.
    DBEdit23->setText(FormatBidNumber(number));
    widgets::showNow(*DBEdit23);
}

int BidDocumentPage::MapAddendumType(int index) const
{
    // With no field-name callback, both names are empty. The names are trimmed before being passed
    // on.
    const auto names = ctx_.FieldNames ? ctx_.FieldNames() : std::pair<QString, QString>();
    return bids::MapAddendumType(index, LineItemsSelection->items(), names.first.trimmed(),
                                 names.second.trimmed());
}

// The template row's SIGTOP sets the long description's alignment; with no row it is 0, which is
// left. The tab stop is reset and the sheet's fonts are reloaded when a callback is given.
void BidDocumentPage::applyTemplateLook()
{
    const TableComponent& templates = ctx_.Data->BidFormatTable;
    const std::int64_t align = templates.hasRecord() ? templates.integer(QStringLiteral("SIGTOP")) : 0;
    QTextOption option = DBMemo1->document()->defaultTextOption();
    option.setAlignment(alignmentOf(align));
    DBMemo1->document()->setDefaultTextOption(option);
    DBMemo1->setTabStopDistance(ProjectDescriptionTabStop);
    if (ctx_.LoadFonts)
        ctx_.LoadFonts(*Sheet);
}

// Sets the date, template list, addendum choice and boxes from the current bid. The date and
// template parts need a bid and an open template table, and a bid whose template row is missing is
// moved to the view's template.
void BidDocumentPage::RefreshBidDocument()
{
    if (!ctx_.Data)
        return;
    data::TEstimateData& d = *ctx_.Data;
    // The date and template list stay as they were when there is no bid or the template table is
    // closed.
    if (hasBid() && d.BidFormatTable.isOpen()) {
        DatePicker->setDate(d.BidTable.date(QStringLiteral("DATE")));
        const std::int64_t bidTemplate = d.BidTable.integer(QStringLiteral("BIDFID"));
        // A row being entered gets its template when it is filled, not from the refresh.
        if (!d.BidFormatTable.locate(QStringLiteral("BIDFID2"), bidTemplate) && !d.BidTable.isEditing()) {
            // The bid's template is gone: the bid takes the one the view stands on.
            const std::int64_t current =
                d.BidFormatTable.hasRecord() ? d.BidFormatTable.integer(QStringLiteral("BIDFID2")) : 0;
            // The bid is rewritten only when it differs from the view's template. For example, a
            // bid on missing template 7, with the view standing on 3, becomes 3. With no template
            // row it becomes 0.
            if (current != bidTemplate) {
                noteBid();
                d.BidTable.edit();
                d.BidTable.setInteger(QStringLiteral("BIDFID"), current);
                d.BidTable.post();
                d.BidTable.refresh();
            }
        }
        // Either the bid's template, found by locate, or the row the view already stands on.
        const QString name = d.BidFormatTable.hasRecord()
                                 ? d.BidFormatTable.text(QStringLiteral("DESC")).trimmed()
                                 : QString();
        TemplateSelector->clear();
        TableComponent& all = d.BidFormatTable2;
        // Reopening re-reads the second template table so the list shows its current rows. Rows
        // flagged DELETEDX are left out.
        all.close();
        all.open();
        for (all.first(); !all.eof(); all.next())
            if (!all.boolean(QStringLiteral("DELETEDX")))
                TemplateSelector->addItem(all.text(QStringLiteral("DESC")).trimmed());
        // On the editable combo this sets the shown text. An empty name leaves the box blank.
        TemplateSelector->setCurrentText(name);
        applyTemplateLook();
    }
    // Until this function returns, userChoice is false, so the setItemIndex and setChecked calls
    // below store nothing.
    const QScopedValueRollback setting(settingControls_, true);
    const bool open = d.BidTable.isOpen();
    const int items = static_cast<int>(LineItemsSelection->items().size());
    const int stored = hasBid() ? static_cast<int>(d.BidTable.integer(QStringLiteral("BDPF"))) : 0;
    // A stored choice the group no longer offers shows as its last item.
    LineItemsSelection->setItemIndex(open ? std::clamp(stored, 0, std::max(0, items - 1)) : 0);
    IncludeUnitLengths->setEnabled(LineItemsSelection->itemIndex() == 1);
    // With the bid table closed, the boxes keep their previous state.
    if (open) {
        PutTotalsInDesc->setChecked(hasBid() && d.BidTable.boolean(QStringLiteral("NEW")));
        PutEstimateSummaryInDesc->setChecked(hasBid() && d.BidTable.boolean(QStringLiteral("S4")));
    }
}

// Writes one bid field, skipping everything, including the note and the refresh, when the stored
// value already equals the new one. Picking the addendum choice already stored therefore changes
// nothing. The note flag decides whether change tracking hears of the edit.
void BidDocumentPage::storeBidField(const char* field, const QVariant& value, bool note)
{
    if (!hasBid())
        return;
    TableComponent& bid = ctx_.Data->BidTable;
    if (bid.value(QString::fromLatin1(field)) == value)
        return;
    if (note)
        noteBid();
    bid.edit();
    bid.setValue(QString::fromLatin1(field), value);
    bid.post();
    bid.refresh();
}

} // namespace costrel::bids
