/*
 * Runs the assembly line dialog that asks for a quantity and, for parts priced by length, a length
 * in meters or in feet and inches. SetLineDetail runs it modally with cleared edits and hands the
 * confirmed numbers back to its caller. EditLineDetail fills it with an existing line's numbers
 * and shows it without blocking; OkClick then writes changed numbers to the parts or labor table
 * itself. Both paths set the captions, mode and visible edits through prepare, and OkClick reads
 * the edits through readValues. WindowOpen tracks whether the modeless window is up and is cleared
 * by both closeEvent and done.
 */
#include "catalog/set_assy_detail.h"

#include "data/estimate_data.h"
#include "data/update_stamp.h"
#include "platform/widgets/buttonless_title.h"
#include "platform/widgets/failure_guard.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>

namespace costrel::catalog {

namespace {

// A number typed in the user's locale; empty or unreadable text counts as 0.
double numberOf(const QLineEdit* edit, bool* readable = nullptr)
{
    bool ok = false;
    // The text is trimmed and read with the default QLocale, so in a locale with a decimal comma
    // "2,5" reads as 2.5 and "2.5" may not read at all.
    const double value = QLocale().toDouble(edit->text().trimmed(), &ok);
    if (readable)
        *readable = ok;
    // An unreadable text and a typed 0 both give 0 here, so a caller that must tell them apart
    // passes readable.
    return ok ? value : 0;
}

// Fixed-point with exactly the given places: at 2 places, 1.5 shows as 1.50 in a locale with a
// decimal point.
QString fixed(double value, int decimals)
{
    return QLocale().toString(value, 'f', decimals);
}

// A length as stored, fraction included: 10.75 stays 10.75, 10 shows as 10.
QString length(double value)
{
    QLocale locale;
    // Without grouping, a length of 1234 shows as 1234 and not with a thousands separator.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

bool ImperialLength(int costBasis)
{
    // The default slot 2 from LineCaptions is neither imperial nor metric, so a part with that
    // basis shows no length panel at all.
    return costBasis == 0 || costBasis == 1;
}

bool MetricLength(int costBasis)
{
    return costBasis == 3 || costBasis == 4;
}

TSetAssyDetail::TSetAssyDetail(data::MainState& state, data::TEstimateData& data, QWidget* mainWindow,
                               QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), state_(state), data_(data),
      mainWindow_(mainWindow)
{
    setObjectName(QStringLiteral("TSetAssyDetail"));
    setFixedSize(216, 276);
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setReadOnly(true);
    Memo->setGeometry(15, 10, 185, 81);
    QtyPanel = new QGroupBox(this);
    QtyPanel->setObjectName(QStringLiteral("QtyPanel"));
    QtyPanel->setGeometry(15, 98, 185, 52);
    Qty = new QLineEdit(QtyPanel);
    Qty->setObjectName(QStringLiteral("Qty"));
    Qty->setGeometry(10, 20, 100, 24);
    LengthPanel = new QGroupBox(this);
    LengthPanel->setObjectName(QStringLiteral("LengthPanel"));
    LengthPanel->setGeometry(15, 156, 185, 52);
    FeetMeters = new QLineEdit(LengthPanel);
    FeetMeters->setObjectName(QStringLiteral("FeetMeters"));
    FeetMeters->setGeometry(10, 20, 75, 24);
    Inches = new QLineEdit(LengthPanel);
    Inches->setObjectName(QStringLiteral("Inches"));
    Inches->setGeometry(95, 20, 75, 24);
    Ok = new QPushButton(QStringLiteral("Ok"), this);
    Ok->setObjectName(QStringLiteral("Ok"));
    Ok->setToolTip(QStringLiteral("Save and close"));
    Ok->setGeometry(25, 230, 75, 27);
    Cancel = new QPushButton(QStringLiteral("Cancel"), this);
    Cancel->setObjectName(QStringLiteral("Cancel"));
    Cancel->setGeometry(115, 230, 75, 27);
    // Enter in any edit confirms; the buttons never act as the default on their own.
    for (QPushButton* button : {Ok, Cancel})
        button->setAutoDefault(false);
    // Enter in each edit goes to the same OkClick as the Ok button, so confirming never depends on
    // where the focus is.
    for (QLineEdit* edit : {Qty, FeetMeters, Inches})
        connect(edit, &QLineEdit::returnPressed, this, widgets::guarded(this, &TSetAssyDetail::OkClick));
    connect(Ok, &QPushButton::clicked, this, widgets::guarded(this, &TSetAssyDetail::OkClick));
    connect(Cancel, &QPushButton::clicked, this, widgets::guarded(this, &TSetAssyDetail::CancelClick));
    // No border icons: "Ok" or "Cancel" closes it.
    widgets::UseButtonlessTitleBar(*this);
}

void TSetAssyDetail::place()
{
    // Only the first preparation moves the window; after Positioned is set, a window the user
    // moved stays where they left it.
    if (Positioned || WindowOpen || !mainWindow_)
        return;
    const QRect main = mainWindow_->frameGeometry();
    // Right edges aligned at the main window's top: a main frame at left 100 and 800 wide with
    // this 216-wide dialog puts it at x 684.
    move(main.left() + main.width() - width(), main.top());
}

void TSetAssyDetail::prepare(bool labor, const LineCaptions& captions, bool edit)
{
    // place runs before Positioned is set, which is what lets the very first call through.
    place();
    Positioned = true;
    EditMode = edit;
    LaborLine = labor;
    // Every opening starts from clear edits, so no number of an earlier line is carried over.
    for (QLineEdit* e : {Qty, FeetMeters, Inches})
        e->clear();
    setWindowTitle(captions.itemCode);
    if (labor) {
        Memo->setPlainText((edit ? QStringLiteral("Edit labor item ") : QStringLiteral("Set labor item ")) +
                           captions.itemCode + QStringLiteral(" estimate quantity for ") +
                           captions.assemblyCode + QStringLiteral(" assembly"));
        QtyPanel->setTitle(edit ? QStringLiteral("Edit estimate quantity")
                                : QStringLiteral("Enter hours quantity"));
        // Labor lines have no length, and PartCostBasis keeps its earlier value; readValues checks
        // LaborLine first, so that old basis is never read for a labor line.
        LengthPanel->hide();
        LengthPanel->setEnabled(false);
        return;
    }
    PartCostBasis = captions.costBasis;
    Memo->setPlainText((edit ? QStringLiteral("Edit ") : QStringLiteral("Set ")) + captions.itemCode +
                       QStringLiteral(" estimate detail for ") + captions.assemblyCode +
                       QStringLiteral(" assembly"));
    QtyPanel->setTitle(edit ? QStringLiteral("Edit estimate quantity") : QStringLiteral("Enter quantity"));
    const bool imperial = ImperialLength(PartCostBasis);
    const bool metric = MetricLength(PartCostBasis);
    LengthPanel->setVisible(imperial || metric);
    LengthPanel->setEnabled(imperial || metric);
    const QString verb = edit ? QStringLiteral("Edit ") : QStringLiteral("Set ");
    // A metric basis asks for meters alone in FeetMeters; every other basis gets the feet / inches
    // title, though for basis 2 the panel is hidden anyway.
    LengthPanel->setTitle(verb + (metric ? QStringLiteral("meters") : QStringLiteral("feet / inches")));
    Inches->setVisible(imperial);
    Inches->setEnabled(imperial);
}

std::optional<LineValues> TSetAssyDetail::SetLineDetail(bool labor, const LineCaptions& captions)
{
    // The open edit window closes without saving, and closeEvent clears WindowOpen before this
    // modal run starts.
    if (WindowOpen)
        CancelClick(); // the edit window gives way to the new line's question
    // Zeroed first, so a confirmed labor line or a part without length returns 0 for every length
    // it never asked for.
    QtyValue = MetersValue = FeetValue = InchesValue = 0;
    // Only OkClick sets this, and only after a readable quantity other than 0, so Cancel, closing
    // or an empty quantity all give nullopt.
    confirmed_ = false;
    prepare(labor, captions, false);
    focusQuantity();
    exec();
    if (!confirmed_)
        return std::nullopt;
    return LineValues{QtyValue, FeetValue, InchesValue, MetersValue};
}

void TSetAssyDetail::EditLineDetail(const LineEditRequest& line, const LineCaptions& captions)
{
    // The ids stay for writeLine, which looks the row up again when Ok is pressed.
    LineAssemblyId = line.assemblyId;
    LineItemId = line.itemId;
    prepare(line.kind == LineKind::Labor, captions, true);
    if (LaborLine) {
        // Labor hours show two places and part quantities three, the precision shown_ then
        // remembers.
        Qty->setText(fixed(line.values.qty, 2));
    } else {
        Qty->setText(fixed(line.values.qty, 3));
        if (MetricLength(PartCostBasis)) {
            FeetMeters->setText(fixed(line.values.meters, 3));
        } else if (ImperialLength(PartCostBasis)) {
            // Feet and inches keep their full fraction through length, so 10.75 is not rounded to
            // a fixed count of places.
            FeetMeters->setText(length(line.values.feet));
            Inches->setText(length(line.values.inches));
        }
    }
    // The texts are remembered after filling, so OkClick can tell a window confirmed untouched
    // from one the user changed.
    shown_.remember({Qty, FeetMeters, Inches});
    focusQuantity();
    // A window that is already open only gets new contents; it is not shown a second time.
    if (!WindowOpen) {
        WindowOpen = true;
        show();
    }
    raise();
    activateWindow();
}

void TSetAssyDetail::focusQuantity()
{
    // The quantity is typed at once; a number already there is replaced by what is typed.
    Qty->setFocus(Qt::OtherFocusReason);
    Qty->selectAll();
}

// Reads the edits: false when the quantity is empty, unreadable or 0. Only the lengths of the
// part's unit system are taken; the others stay 0.
bool TSetAssyDetail::readValues()
{
    bool readable = false;
    QtyValue = numberOf(Qty, &readable);
    MetersValue = FeetValue = InchesValue = 0;
    if (!readable || QtyValue == 0)
        return false;
    if (!LaborLine && MetricLength(PartCostBasis)) {
        MetersValue = numberOf(FeetMeters);
    } else if (!LaborLine && ImperialLength(PartCostBasis)) {
        FeetValue = numberOf(FeetMeters);
        InchesValue = numberOf(Inches);
    }
    return true;
}

void TSetAssyDetail::writeLine()
{
    const LineKind kind = LaborLine ? LineKind::Labor : LineKind::Part;
    // The second tables are written and the first ones refreshed afterwards, so a view that is
    // open shows the new numbers.
    dataset::TableComponent& lines = LaborLine ? data_.ILaborTable2 : data_.IPartsTable2;
    // When the line is no longer found, nothing is written and the window simply closes.
    if (!LocateLiveLine(lines, kind, LineAssemblyId, LineItemId))
        return;
    lines.edit();
    // Every written line gets a fresh update stamp, computed with the main state's daylight saving
    // setting.
    lines.setNumber(QStringLiteral("UPDATE"), data::CurrentUpdateStamp(state_.NoDaylightSaving));
    if (LaborLine) {
        // A labor line stores its quantity as HOURS and has no length fields.
        lines.setNumber(QStringLiteral("HOURS"), QtyValue);
    } else {
        lines.setNumber(QStringLiteral("QTY"), QtyValue);
        lines.setNumber(QStringLiteral("METERS"), MetersValue);
        lines.setNumber(QStringLiteral("FEET"), FeetValue);
        lines.setNumber(QStringLiteral("INCHES"), InchesValue);
    }
    lines.post();
    lines.refresh();
    dataset::TableComponent& view = LaborLine ? data_.ILaborTable : data_.IPartsTable;
    if (view.isOpen())
        view.refresh();
}

void TSetAssyDetail::OkClick()
{
    // An existing line confirmed as shown keeps its own numbers and stamp.
    const bool unchanged = EditMode && shown_.unchanged();
    if (readValues()) {
        confirmed_ = true;
        // A new line (EditMode false) is never written here; SetLineDetail's caller writes it from
        // the returned values.
        if (EditMode && !unchanged)
            writeLine();
    }
    // The window closes even when the quantity is empty or 0, in which case nothing is confirmed
    // and nothing is written.
    close();
}

void TSetAssyDetail::CancelClick()
{
    close();
}

void TSetAssyDetail::closeEvent(QCloseEvent* event)
{
    // Cleared in both closeEvent and done, so WindowOpen drops however the window ends.
    WindowOpen = false;
    QDialog::closeEvent(event);
}

void TSetAssyDetail::done(int result)
{
    WindowOpen = false;
    QDialog::done(result);
}

} // namespace costrel::catalog
