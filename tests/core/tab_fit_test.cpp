// Nothing on the tabs is cut off, at the program's default window size and at the smallest size the
// window allows: every visible caption, label, button, radio button and check box gets at least the
// size its text asks for and lies inside its parents, and the code, date and number columns of the
// grids are as wide as their widest value, and every column title shows whole. Long texts such as
// descriptions may be cut.
#include "bids/bid_document_page.h"
#include "core/application_look.h"
#include "core/main_screen.h"
#include "core/program_entry.h"
#include "core/startup_services.h"
#include "core/window_layout.h"
#include "data/estimate_data.h"
#include "estimate_field_steps.h"
#include "platform/widgets/buttonless_title.h"
#include "platform/widgets/column_fit.h"
#include "platform/widgets/db_grid.h"
#include "platform/widgets/radio_group.h"
#include "platform/widgets/screen_fit.h"
#include "program_fixture.h"
#include "reports/send_email.h"
#include "setup/cw_setup.h"
#include "support/message_recorder.h"
#include "support/temp_folder.h"
#include "window_steps.h"

#include <QAbstractButton>
#include <QAbstractItemDelegate>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOption>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <gtest/gtest.h>

#include <limits>

using namespace costrel;

namespace {

using test::settle;

QString describe(const QWidget* w, const QString& text, const QSize& needed)
{
    return QStringLiteral("%1 \"%2\" needs %3x%4, has %5x%6")
        .arg(w->objectName(), text)
        .arg(needed.width())
        .arg(needed.height())
        .arg(w->width())
        .arg(w->height());
}

// Whether the widget lies inside each of its parents up to the tab sheet (a part outside is cut off).
bool insideParents(const QWidget* w, const QWidget* sheet)
{
    for (const QWidget* child = w; child != sheet && child->parentWidget(); child = child->parentWidget())
        if (!child->parentWidget()->rect().contains(child->geometry()))
            return false;
    return true;
}

// The height of a radio button's or a check box's indicator (0 for other widgets).
int indicatorHeight(const QWidget* w)
{
    if (qobject_cast<const QRadioButton*>(w))
        return w->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, nullptr, w);
    if (qobject_cast<const QCheckBox*>(w))
        return w->style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, w);
    return 0;
}

// Whether the widget's own parts are drawn by it: the inside of a list, a box or a tab control is not
// laid out by this program.
bool composite(const QWidget* w)
{
    return qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QTabWidget*>(w) ||
           qobject_cast<const QTabBar*>(w) || qobject_cast<const QStatusBar*>(w);
}

// Visible controls with a common parent drawn over each other, anywhere under the root.
QStringList overlapping(QWidget* root)
{
    QStringList found;
    QList<QWidget*> parents = root->findChildren<QWidget*>();
    parents.prepend(root);
    for (QWidget* parent : parents) {
        if (!parent->isVisible() || composite(parent))
            continue;
        QList<QWidget*> shown;
        for (QObject* child : parent->children())
            if (auto* w = qobject_cast<QWidget*>(child); w && w->isVisible() && !w->isWindow())
                shown << w;
        // A panel may hold controls drawn on it; a control over its edge, or over another control,
        // hides part of it.
        auto hides = [](const QWidget* a, const QWidget* b) {
            const QRect ra = a->geometry(), rb = b->geometry();
            if (!ra.intersects(rb))
                return false;
            const bool panelA = qobject_cast<const QGroupBox*>(a) && !qobject_cast<const QAbstractButton*>(a);
            const bool panelB = qobject_cast<const QGroupBox*>(b) && !qobject_cast<const QAbstractButton*>(b);
            return !(panelA && ra.contains(rb)) && !(panelB && rb.contains(ra));
        };
        for (int i = 0; i < shown.size(); ++i)
            for (int j = i + 1; j < shown.size(); ++j)
                if (hides(shown[i], shown[j]))
                    found << QStringLiteral("%1 and %2 overlap in %3")
                                 .arg(shown[i]->objectName(), shown[j]->objectName(), parent->objectName());
    }
    return found;
}

// The captions of a tab sheet shown with less room than their text asks for.
QStringList cutCaptions(QWidget* sheet)
{
    QStringList cut;
    for (QWidget* w : sheet->findChildren<QWidget*>()) {
        if (!w->isVisible())
            continue;
        QString text;
        QSize needed;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            text = label->text();
            needed = label->sizeHint();
            if (label->wordWrap())
                needed = {label->minimumSizeHint().width(), label->heightForWidth(label->width())};
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            text = button->text();
            needed = button->sizeHint();
        } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
            // The title from where the style puts it, and the frame's right edge after it.
            text = box->title();
            QStyleOptionGroupBox option;
            option.initFrom(box);
            option.text = text;
            option.lineWidth = 1;
            option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
            option.textAlignment = box->alignment();
            const QRect label =
                box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
            needed = {label.x() + box->fontMetrics().horizontalAdvance(text) + 2, 0};
        }
        if (text.isEmpty())
            continue;
        // The width the widget asks for, and the height of its text (a pixel less padding than the
        // style would like still shows the whole line), or of a radio or check box's indicator.
        if (!(qobject_cast<QLabel*>(w) && static_cast<QLabel*>(w)->wordWrap()))
            needed.setHeight(std::max(w->fontMetrics().height(), indicatorHeight(w)));
        if (needed.width() > w->width() || needed.height() > w->height())
            cut << describe(w, text, needed);
        else if (!insideParents(w, sheet))
            cut << QStringLiteral("%1 \"%2\" lies outside its parent").arg(w->objectName(), text);
    }
    return cut;
}

// The width the grid's delegate asks for to show the widest value of a column, with the grid line.
int widestCell(widgets::DBGrid* grid, int column)
{
    QStyleOptionViewItem option;
    option.initFrom(grid->viewport());
    option.font = grid->font();
    option.fontMetrics = QFontMetrics(grid->font());
    int widest = 0;
    for (int row = 0; row < grid->model()->rowCount(); ++row) {
        const QModelIndex index = grid->model()->index(row, column);
        widest = std::max(widest, grid->itemDelegateForIndex(index)->sizeHint(option, index).width());
    }
    return widest + (grid->showGrid() ? 1 : 0);
}

// The width a cell of the grid asks for to show the text, with the grid line.
int cellWidthFor(widgets::DBGrid* grid, const QString& text)
{
    QStyleOptionViewItem option;
    option.initFrom(grid->viewport());
    option.font = grid->font();
    option.fontMetrics = QFontMetrics(grid->font());
    option.features |= QStyleOptionViewItem::HasDisplay;
    option.text = text;
    return grid->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), grid).width() +
           (grid->showGrid() ? 1 : 0);
}

// The words a type column may show: every cost basis name and "Labor" for an estimate item.
int widestTypeWord(widgets::DBGrid* grid, const QStringList& costBasisNames)
{
    int widest = cellWidthFor(grid, QStringLiteral("Labor"));
    for (const QString& name : costBasisNames)
        widest = std::max(widest, cellWidthFor(grid, name));
    return widest;
}

// Twenty characters of a description, as a contractor reads them first.
const char* const TwentyCharacters = "Harbourview Strata C";

// The width a logical cell's drop-down editor needs to show "True" and "False" whole.
int logicalEditorWidth(widgets::DBGrid* grid)
{
    QComboBox editor;
    editor.setFont(grid->font());
    editor.setFrame(false);
    editor.addItems({QStringLiteral("True"), QStringLiteral("False")});
    return editor.sizeHint().width() + (grid->showGrid() ? 1 : 0);
}

bool logicalColumn(widgets::DBGrid* grid, int column)
{
    return grid->model()->rowCount() > 0 &&
           grid->model()->index(0, column).data(widgets::DataGridModel::LogicalRole).toBool();
}

bool fillsGrid(const widgets::DBGrid* grid, int column)
{
    for (const core::FillRule& rule : core::FillRules())
        if (grid->objectName() == QLatin1String(rule.grid))
            return rule.fill == column;
    return false;
}

// Whether a list has no room left for a long name or code: its columns end inside it, the column that
// fills it at its twenty characters. Its names and codes then give way rather than push the columns
// after them out of sight.
bool listIsFull(const widgets::DBGrid* grid)
{
    if (grid->horizontalHeader()->length() > grid->viewport()->width())
        return false;
    // The columns share the room by whole pixels: the fill column may keep a few more.
    constexpr int LeftOver = 16;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (fillsGrid(grid, c))
            return grid->columnWidth(c) <= widgets::MinimumFillColumnWidth(*grid, c) + LeftOver;
    return false;
}

// Columns of names that show whole up to forty characters: an estimate's assembly, vendor, section and
// room, a catalog item's vendor, an estimator.
const QStringList NamedFields{QStringLiteral("ASSY"),     QStringLiteral("VENDOR"),
                              QStringLiteral("SUBC"),     QStringLiteral("SECTION"),
                              QStringLiteral("LOCATION"), QStringLiteral("ESTNAME")};

// Whether a code or a name column shows wider than its layout width and its title.
bool codeOrNameWidened(widgets::DBGrid* grid)
{
    const auto& columns = grid->gridModel().columns();
    for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
        const QString& field = columns[static_cast<size_t>(c)].field;
        if ((field == u"CODE" || NamedFields.contains(field)) && !grid->isColumnHidden(c) &&
            grid->columnWidth(c) >
                std::max(grid->layoutColumnWidth(c), grid->horizontalHeader()->sectionSizeHint(c)) + 1)
            return true;
    }
    return false;
}

// The column of names of a list of customers: whole, the list scrolling sideways.
bool namesShownWhole(widgets::DBGrid* grid, int column)
{
    static const QStringList lists{QStringLiteral("CompanyGrid"), QStringLiteral("CustomerGrid2")};
    return lists.contains(grid->objectName()) && fillsGrid(grid, column);
}

// The width the widest text of a column asks for, each text up to `limit` characters.
int widestText(widgets::DBGrid* grid, int column, int limit)
{
    int widest = 0;
    for (int row = 0; row < grid->model()->rowCount(); ++row) {
        const QString text = grid->model()->index(row, column).data().toString();
        if (!text.isEmpty())
            widest = std::max(widest, cellWidthFor(grid, text.left(limit)));
    }
    return widest;
}

// The columns of the visible grids whose title is cut, and the code, index, date, type and number
// columns narrower than their widest value.
QStringList cutColumns(QWidget* sheet, const QStringList& costBasisNames)
{
    QStringList cut;
    for (widgets::DBGrid* grid : sheet->findChildren<widgets::DBGrid*>()) {
        if (!grid->isVisible())
            continue;
        const auto& columns = grid->gridModel().columns();
        // The grid scrolls sideways as far as its columns reach.
        if (grid->horizontalHeader()->length() >
            grid->viewport()->width() + grid->horizontalScrollBar()->maximum())
            cut << QStringLiteral("%1 shows %2 of its %3 wide columns")
                       .arg(grid->objectName())
                       .arg(grid->viewport()->width() + grid->horizontalScrollBar()->maximum())
                       .arg(grid->horizontalHeader()->length());
        for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
            const widgets::GridColumn& column = columns[static_cast<size_t>(c)];
            if (grid->isColumnHidden(c) || grid->columnWidth(c) == 0)
                continue;
            const QString title = grid->model()->headerData(c, Qt::Horizontal).toString();
            const int titleWidth = grid->horizontalHeader()->sectionSizeHint(c);
            if (!title.isEmpty() && titleWidth > grid->columnWidth(c))
                cut << QStringLiteral("%1 title \"%2\" needs %3, has %4")
                           .arg(grid->objectName(), title)
                           .arg(titleWidth)
                           .arg(grid->columnWidth(c));
            // The column that fills a grid shows twenty characters at least, unless the other columns
            // at their own widths (no code or name widened) leave it less.
            if (fillsGrid(grid, c) &&
                cellWidthFor(grid, QString::fromLatin1(TwentyCharacters)) > grid->columnWidth(c) &&
                codeOrNameWidened(grid))
                cut << QStringLiteral("%1 %2 shows fewer than twenty characters at %3")
                           .arg(grid->objectName(), title)
                           .arg(grid->columnWidth(c));
            if (grid->editable() && logicalColumn(grid, c) && logicalEditorWidth(grid) > grid->columnWidth(c))
                cut << QStringLiteral("%1 %2 cuts its editor's \"False\" at %3")
                           .arg(grid->objectName(), title)
                           .arg(grid->columnWidth(c));
            // Names that show whole up to forty characters (as far as a full list has room), and the
            // names of a list of customers, whole.
            const int nameLimit = namesShownWhole(grid, c)             ? std::numeric_limits<int>::max()
                                  : NamedFields.contains(column.field) ? 40
                                                                       : 0;
            if (nameLimit > 0)
                if (const int needed = widestText(grid, c, nameLimit);
                    needed > grid->columnWidth(c) && !listIsFull(grid))
                    cut << QStringLiteral("%1.%2 needs %3 for its values, has %4")
                               .arg(grid->objectName(), column.field)
                               .arg(needed)
                               .arg(grid->columnWidth(c));
            const bool type = column.field == u"cType" && grid->objectName() == u"EstimateGrid";
            const bool whole = column.field == u"CODE" || column.field == u"ORDER" ||
                               column.field.contains(QStringLiteral("DATE")) ||
                               (column.alignment & Qt::AlignRight) || type;
            if (!whole)
                continue;
            const int needed = type ? std::max(widestCell(grid, c), widestTypeWord(grid, costBasisNames))
                                    : widestCell(grid, c);
            if (needed > grid->columnWidth(c) && !(column.field == u"CODE" && listIsFull(grid)))
                cut << QStringLiteral("%1.%2 needs %3, has %4")
                           .arg(grid->objectName(), column.field)
                           .arg(needed)
                           .arg(grid->columnWidth(c));
        }
    }
    return cut;
}

// The widest date as the lists write it ("Dec 28, 2026"), over the months of a year.
QString widestDate()
{
    const QFontMetrics metrics(QApplication::font());
    QString widest;
    for (int month = 1; month <= 12; ++month) {
        const QString text = QLocale::c().toString(QDate(2026, month, 28), QStringLiteral("MMM dd, yyyy"));
        if (metrics.horizontalAdvance(text) > metrics.horizontalAdvance(widest))
            widest = text;
    }
    return widest;
}

const char* const LongEstimateCode = "WWMM-CONDUIT-34-EMTW";

// Appends a live record as a user's typing posts it.
void add(dataset::TableComponent& t, const std::vector<std::pair<const char*, QVariant>>& values)
{
    if (!t.isOpen())
        t.open();
    t.append();
    for (const auto& [field, value] : values)
        t.setValue(QString::fromLatin1(field), value);
    t.setBoolean(QStringLiteral("DELETEDX"), false);
    t.post();
}

// Records with the widest values the lists are meant to show whole.
void addWideRecords(data::TEstimateData& d)
{
    add(d.RatesTable2, {{"RATEID", 7001}, {"RATE", 1234.5}, {"DESC", "Journeyman electrician"}});
    add(d.PartsTable3, {{"PARTID", 7002},
                        {"RN", 1},
                        {"CODE", "CONDUIT-34"},
                        {"ORDER", 9999},
                        {"PRICE", 12345.67},
                        {"WEIGHTPER", 1234.56},
                        {"TYPE", 1},
                        {"DESC", "EMT conduit 3/4 inch"}});
    add(d.LaborTable3, {{"LABORID", 7003},
                        {"RN", 1},
                        {"CODE", "WIRE-12-2"},
                        {"ORDER", 9999},
                        {"HOURS", 123.75},
                        {"RATEID", 7001},
                        {"DESC", "Pull wire"}});
    add(d.AssyTable2, {{"ASSYID", 7004}, {"CODE", "KITCHEN-01"}, {"DESC", "Kitchen circuit"}, {"COUNT", 1}});
    add(d.OtherTable2,
        {{"OTHERID", 7005}, {"TYPE", 2}, {"QTY", 1250.5}, {"PRICE", 12345.67}, {"DESC", "Permit"}});
    add(d.CompanyTable2, {{"CID", 7006}, {"NAME", "Hillside Dental Clinic"}});
    add(d.ProjectsTable2, {{"PID", 7007}, {"CID", 7006}, {"DESC", "Clinic wiring"}, {"SDATE", widestDate()}});
    // A code as long as the field holds, in the estimate shown.
    add(d.EstimateTable2, {{"ESTID", 7009},
                           {"PID", 7007},
                           {"CODE", LongEstimateCode},
                           {"ISPART", true},
                           {"S4", true},
                           {"TYPE", 1},
                           {"QTY", 2},
                           {"PRICE", 12.5},
                           {"DESC", "Conduit run"}});
    // A price of four places, as an assembly's header carries it ("$1,234.5678").
    add(d.EstimateTable2, {{"ESTID", 7011},
                           {"PID", 7007},
                           {"CODE", "KITCHEN-01"},
                           {"ISPART", true},
                           {"S4", true},
                           {"TYPE", 4},
                           {"QTY", 12.5},
                           {"PRICE", 1234.5678},
                           {"DESC", "Kitchen circuit"}});
    add(d.BidTable2, {{"BIDID", 7008},
                      {"CID", 7006},
                      {"DESC", "Clinic wiring"},
                      {"SDATE", widestDate()},
                      {"BIDNO", 123456}});
}

// What a contractor types: a company name of 35 characters with "&", codes of 20, descriptions and
// vendors of 60, sections and rooms of up to 40, prices to $99,999,999.99, quantities to three places.
const char* const LongCustomer = "Bellweather & Sons Property Holding";
const char* const LongVendor = "Consolidated Electrical Distributors & Supply, Northern Div.";
const char* const LongEstimator = "Bartholomew Featherstonehaugh";
const char* const LongSection = "Mechanical penthouse & rooftop plant";
const char* const LongLocation = "Corridor 3B north of the loading dock";
const char* const LongAssyCode = "ASSY-ROOFTOP-25T-GAS";
const char* const LongOtherItem = "Building permit and plan review fees, City of Harbourview";
constexpr qint64 LongCustomerId = 8006;

QString longEstimate(int phase)
{
    return QString::fromLatin1(LongCustomer) + QStringLiteral(" tower renovation phase %1").arg(phase);
}

void addLongRecords(data::TEstimateData& d)
{
    add(d.RatesTable2,
        {{"RATEID", 8001}, {"RATE", 125.5}, {"DESC", "Journeyman electrician, nights & weekends"}});
    add(d.PartsTable3, {{"PARTID", 8002},
                        {"RN", 1},
                        {"CODE", "PVC-SCH40-CONDUIT-34"},
                        {"ORDER", 99999},
                        {"VENDOR", LongVendor},
                        {"PRICE", 99999999.99},
                        {"WEIGHTPER", 12345.678},
                        {"TYPE", 2},
                        {"DESC", "Schedule 40 PVC conduit 3/4 inch with couplings & end bells"}});
    add(d.PartsTable3, {{"PARTID", 8012},
                        {"RN", 2},
                        {"CODE", "XFMR-480-208-225KVA"},
                        {"ORDER", 99998},
                        {"VENDOR", LongVendor},
                        {"PRICE", 1234567.89},
                        {"WEIGHTPER", 0.125},
                        {"TYPE", 2},
                        {"DESC", "Dry type transformer 480 to 208/120 V 225 kVA, copper wound"}});
    add(d.LaborTable3, {{"LABORID", 8003},
                        {"RN", 1},
                        {"CODE", "LAB-00-ELEC-ROUGH-IN"},
                        {"ORDER", 99999},
                        {"HOURS", 1333.333},
                        {"RATEID", 8001},
                        {"SUBC", LongVendor},
                        {"DESC", "Rough-in of branch circuits, boxes & conduit per floor level"}});
    add(d.AssyTable2, {{"ASSYID", 8004},
                       {"CODE", LongAssyCode},
                       {"DESC", "Rooftop unit 25 ton, gas heat & electric cooling, complete"},
                       {"COUNT", 1}});
    add(d.OtherTable2,
        {{"OTHERID", 8005}, {"TYPE", 2}, {"QTY", 1333.333}, {"PRICE", 99999999.99}, {"DESC", LongOtherItem}});
    add(d.CompanyTable2, {{"CID", LongCustomerId}, {"NAME", LongCustomer}});
    add(d.CompanyTable2, {{"CID", LongCustomerId + 1}, {"NAME", "Acme Electric"}});
    add(d.EstimatorTable2, {{"PID", 8007}, {"NAME", LongEstimator}});
    for (int phase = 1; phase <= 5; ++phase)
        add(d.ProjectsTable2, {{"PID", 8010 + phase},
                               {"CID", LongCustomerId},
                               {"DESC", longEstimate(phase)},
                               {"ESTNAME", LongEstimator},
                               {"SDATE", widestDate()}});
    // The first phase's items: parts to a hundred million, a quantity of an eighth, labor of
    // 1,333.333 hours, an assembly's line; every field filled.
    const std::vector<std::pair<const char*, QVariant>> common{
        {"PID", 8011},          {"S4", true},           {"SECTION", LongSection}, {"LOCATION", LongLocation},
        {"VENDOR", LongVendor}, {"ASSY", LongAssyCode}, {"ORDER", 99999}};
    struct Item {
        int id;
        const char* code;
        bool part;
        double qty, price, hoursOrWeight;
        const char* desc;
    };
    const Item items[] = {
        {8021, "PVC-SCH40-CONDUIT-34", true, 10, 99999999.99, 12345.678,
         "Schedule 40 PVC conduit 3/4 inch with couplings & end bells"},
        {8022, "XFMR-480-208-225KVA", true, 0.125, 1234567.89, 0.125,
         "Dry type transformer 480 to 208/120 V 225 kVA, copper wound"},
        {8023, "LAB-00-ELEC-ROUGH-IN", false, 1333.333, 0, 1333.333,
         "Rough-in of branch circuits, boxes & conduit per floor level"},
        {8024, LongAssyCode, true, 3999.999, 2999.99, 0,
         "Rooftop unit 25 ton, gas heat & electric cooling, complete"},
    };
    for (const Item& i : items) {
        std::vector<std::pair<const char*, QVariant>> values = common;
        values.insert(values.end(), {{"ESTID", i.id},
                                     {"CODE", i.code},
                                     {"ISPART", i.part},
                                     {"TYPE", i.part ? 4 : 1},
                                     {"QTY", i.qty},
                                     {"DESC", i.desc}});
        if (i.part)
            values.insert(values.end(), {{"PRICE", i.price}, {"WEIGHTPER", i.hoursOrWeight}});
        else
            values.insert(values.end(), {{"HOURS", i.hoursOrWeight}, {"RATE", 125.5}});
        add(d.EstimateTable2, values);
    }
    add(d.BidTable2, {{"BIDID", 8030},
                      {"CID", LongCustomerId},
                      {"DESC", longEstimate(1)},
                      {"SDATE", widestDate()},
                      {"BIDNO", 123456}});
}

TEST(TabFit, EveryCaptionAndEveryCodeDateAndNumberShowsWholeOnEveryTab)
{
    core::ApplyApplicationLook(*qApp);
    test::StartedProgram program;
    core::TMainScreen& screen = program.screen;
    test::MessageRecorder& boxes = program.boxes;
    ASSERT_TRUE(program.start());
    addWideRecords(*screen.Data);
    QTest::mouseClick(screen.AdjustColumns, Qt::LeftButton); // "Refresh" reads them all again
    settle();
    ASSERT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'\n').toStdString();
    for (bool everyField : {false, true}) {
        SCOPED_TRACE(everyField ? "every estimate field in use" : "the estimate fields as installed");
        if (everyField) // the vendor, section and location choices and boxes all show
            test::DefineEstimateFields(screen, *screen.Data, [](int, bool) { return true; });
        auto* costBasis = screen.Materials->findChild<widgets::RadioGroup*>(QStringLiteral("TypeSelection"));
        ASSERT_TRUE(costBasis);
        const QStringList costBasisNames = costBasis->items();
        ASSERT_TRUE(costBasisNames.contains(QStringLiteral("Per meter")));
        for (QSize size : {QSize(890, 612), QSize(core::MinimumWindowWidth, core::MinimumWindowHeight)}) {
            screen.resize(size);
            settle();
            screen.FormResize();
            for (int tab = 0; tab < screen.TabControl->count(); ++tab) {
                screen.TabControl->setCurrentIndex(tab);
                settle();
                QWidget* sheet = screen.TabControl->widget(tab);
                SCOPED_TRACE(QStringLiteral("%1 at %2x%3")
                                 .arg(screen.TabControl->tabText(tab))
                                 .arg(size.width())
                                 .arg(size.height())
                                 .toStdString());
                if (sheet == screen.Estimate) {
                    // The estimate chosen as a user does: a click on it in the list of estimates.
                    auto* estimates = sheet->findChild<widgets::DBGrid*>(QStringLiteral("ProjectGrid"));
                    ASSERT_NE(estimates, nullptr);
                    ASSERT_GT(estimates->model()->rowCount(), 0);
                    const QModelIndex first = estimates->model()->index(0, 0);
                    QTest::mouseClick(estimates->viewport(), Qt::LeftButton, {},
                                      estimates->visualRect(first).center());
                    settle();
                    const QModelIndex code = screen.EstimateGrid->model()->index(0, 0);
                    ASSERT_EQ(code.data().toString(), LongEstimateCode);
                    // The printed estimate lays out by the width the user gave, however wide the
                    // screen shows the codes.
                    EXPECT_EQ(screen.EstimateGrid->layoutColumnWidth(0), screen.EstimateColumnWidths[0]);
                }
                const QStringList captions = cutCaptions(sheet), columns = cutColumns(sheet, costBasisNames);
                const QStringList overlaps = overlapping(sheet);
                EXPECT_TRUE(captions.isEmpty()) << captions.join(u'\n').toStdString();
                EXPECT_TRUE(overlaps.isEmpty()) << overlaps.join(u'\n').toStdString();
                EXPECT_TRUE(columns.isEmpty()) << columns.join(u'\n').toStdString();
            }
        }
    }
}

} // namespace

namespace {

// What keeps a window from showing whole: its frame outside the screen's available area, a title
// wider than its title bar leaves, and its captions cut or drawn over each other.
QStringList unfitWindow(QWidget* window)
{
    QStringList found = cutCaptions(window) + overlapping(window);
    const QRect area = window->screen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    if (!area.contains(frame))
        found << QStringLiteral("the frame %1,%2 %3x%4 leaves the screen")
                     .arg(frame.x())
                     .arg(frame.y())
                     .arg(frame.width())
                     .arg(frame.height());
    // A window that draws its own title strip shows the title there; the others in the window
    // manager's title bar.
    const auto* strip =
        window->findChild<QWidget*>(QLatin1String(widgets::ButtonlessTitleName), Qt::FindDirectChildrenOnly);
    const int room = strip ? strip->width() : window->width();
    const int needed = strip ? strip->fontMetrics().horizontalAdvance(window->windowTitle())
                             : widgets::WidthForTitle(window->windowTitle());
    if (room < needed)
        found << QStringLiteral("the title \"%1\" is cut at %2 wide").arg(window->windowTitle()).arg(room);
    return found;
}

QWidget* shownWindow(const QString& title)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == title)
            return w;
    return nullptr;
}

// A scroll area that hides part of what it holds.
bool scrolls(QWidget* window)
{
    for (auto* area : window->findChildren<QAbstractScrollArea*>())
        if (qobject_cast<QScrollArea*>(area) &&
            (area->horizontalScrollBar()->maximum() > 0 || area->verticalScrollBar()->maximum() > 0))
            return true;
    return false;
}

} // namespace

TEST(TabFit, TheDialogsOfTheBidAndTheBackupNamesShowWholeAtTheDefaultSize)
{
    core::ApplyApplicationLook(*qApp);
    test::StartedProgram program;
    core::TMainScreen& screen = program.screen;
    ASSERT_TRUE(program.start());
    addWideRecords(*screen.Data);
    auto add = [](dataset::TableComponent& t, const std::vector<std::pair<const char*, QVariant>>& values) {
        t.append();
        for (const auto& [field, value] : values)
            t.setValue(QString::fromLatin1(field), value);
        t.setBoolean(QStringLiteral("DELETEDX"), false);
        t.post();
    };
    add(screen.Data->OtherTable2,
        {{"OTHERID", 7010}, {"TYPE", 0}, {"QTY", 1}, {"PRICE", 10}, {"DESC", "Lift"}});
    // Two backups of one hour: the names differ only in their minutes and seconds.
    for (const char* name : {"CWXData_15_Dec_2026_08_01_07.zip", "CWXData_15_Dec_2026_08_42_55.zip"}) {
        QFile file(QDir(screen.State.BackupFolder).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QTest::mouseClick(screen.AdjustColumns, Qt::LeftButton);
    settle();
    screen.resize(890, 612);
    settle();

    // "Taxable as" on a general item of the bid contents.
    test::clickTab(screen, screen.BidContents);
    widgets::DBGrid* others = screen.OtherGrid;
    const QModelIndex general = others->model()->index(others->model()->rowCount() - 1, 0);
    QTest::mouseClick(others->viewport(), Qt::LeftButton, {}, others->visualRect(general).center());
    settle();
    QStringList taxability{QStringLiteral("did not open")};
    QTimer::singleShot(0, [&] {
        if (QWidget* dialog = shownWindow(QStringLiteral("Specify taxability"))) {
            settle();
            taxability = unfitWindow(dialog);
            static_cast<QDialog*>(dialog)->reject();
        }
    });
    QTest::mouseClick(screen.BidContents->findChild<QPushButton*>(QStringLiteral("SetGeneralDetails")),
                      Qt::LeftButton);
    EXPECT_TRUE(taxability.isEmpty()) << taxability.join(u'\n').toStdString();

    // The template editor opens inside the screen and, at its default size, shows every box.
    test::clickTab(screen, screen.BidDocument);
    QTest::mouseClick(screen.BidDocumentTab->SetupBidFormat, Qt::LeftButton);
    settle();
    QWidget* editor = shownWindow(QStringLiteral("Bid printout formatting"));
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->screen()->availableGeometry().contains(editor->frameGeometry()));
    editor->resize(895, 650);
    settle();
    EXPECT_FALSE(scrolls(editor));
    const QStringList editorFaults = cutCaptions(editor) + overlapping(editor);
    EXPECT_TRUE(editorFaults.isEmpty()) << editorFaults.join(u'\n').toStdString();
    editor->close();
    settle();

    // The e-mail dialog keeps its width for a long error, and shows the error whole.
    QTest::mouseClick(screen.BidDocumentTab->CallSendEMail, Qt::LeftButton);
    settle();
    auto* mail = qobject_cast<reports::TSendEmail*>(shownWindow(QStringLiteral("Send bid via E-Mail")));
    ASSERT_NE(mail, nullptr);
    const int width = mail->width();
    const QString error = QStringLiteral("Failed to connect to mail.hillside-dental.example port 587 after "
                                         "21036 ms: Could not connect to server");
    auto* right = mail->findChild<QLabel*>(QStringLiteral("StatusRight"));
    ASSERT_NE(right, nullptr);
    right->setText(error); // as a failed connection writes it
    settle();
    EXPECT_EQ(mail->width(), width);
    EXPECT_GE(right->height(), right->heightForWidth(right->width()));
    const QStringList mailFaults = unfitWindow(mail);
    EXPECT_TRUE(mailFaults.isEmpty()) << mailFaults.join(u'\n').toStdString();
    mail->close();
    settle();

    // The backup names whole, without scrolling.
    test::clickTab(screen, screen.Utilities);
    auto* files = screen.Utilities->findChild<QListWidget*>(QStringLiteral("FileListBox"));
    ASSERT_NE(files, nullptr);
    ASSERT_EQ(files->count(), 2);
    for (int i = 0; i < files->count(); ++i)
        EXPECT_TRUE(files->viewport()->rect().contains(files->visualItemRect(files->item(i))))
            << files->item(i)->text().toStdString();

    // The status bar: a long text takes the room the other panel leaves.
    screen.State.ShowStatusText(0, QStringLiteral("Current estimate-- Hillside Dental Clinic of the Northern "
                                                  "Valley:Clinic wiring, second floor"));
    screen.State.ShowStatusText(1, QStringLiteral("12 estimate items"));
    settle();
    for (int i = 0; i < 2; ++i) {
        auto* panel = screen.findChild<QLabel*>(QStringLiteral("StatusPanel%1").arg(i));
        ASSERT_NE(panel, nullptr);
        EXPECT_GE(panel->width(), panel->sizeHint().width()) << panel->text().toStdString();
    }
}

namespace {

// What is cut or drawn over on every tab as the window stands (nothing is laid out again first).
QStringList faultsOnEveryTab(core::TMainScreen& screen)
{
    auto* costBasis = screen.Materials->findChild<widgets::RadioGroup*>(QStringLiteral("TypeSelection"));
    const QStringList names = costBasis ? costBasis->items() : QStringList();
    QStringList faults;
    for (int tab = 0; tab < screen.TabControl->count(); ++tab) {
        test::clickTab(screen, screen.TabControl->widget(tab));
        QWidget* sheet = screen.TabControl->widget(tab);
        for (const QString& fault : cutCaptions(sheet) + overlapping(sheet) + cutColumns(sheet, names))
            faults << screen.TabControl->tabText(tab) + QStringLiteral(": ") + fault;
    }
    return faults;
}

// Opens a window by the user's step and returns what keeps it from showing whole, checked while it is
// open (modal or not), with what `more` finds or lets pass; the window is closed again.
QStringList faultsOfWindow(const QString& title, const std::function<void()>& open,
                           const std::function<void(QWidget*, QStringList&)>& more = {})
{
    QStringList faults{QStringLiteral("\"%1\" did not open").arg(title)};
    bool checked = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* window = shownWindow(title);
        if (!window || checked)
            return;
        checked = true;
        settle();
        faults = unfitWindow(window);
        if (more)
            more(window, faults);
        if (auto* dialog = qobject_cast<QDialog*>(window))
            dialog->reject();
        else
            window->close();
    });
    poll.start();
    open();
    test::waitFor([&] { return checked; }, 10000);
    for (QString& fault : faults)
        fault.prepend(title + QStringLiteral(": "));
    return faults;
}

int columnOf(widgets::DBGrid* grid, const char* field)
{
    const auto& columns = grid->gridModel().columns();
    for (int c = 0; c < static_cast<int>(columns.size()); ++c)
        if (columns[static_cast<size_t>(c)].field == QLatin1String(field))
            return c;
    return -1;
}

void clickCell(widgets::DBGrid* grid, int row, const char* field, bool twice = false)
{
    const QModelIndex cell = grid->model()->index(row, columnOf(grid, field));
    grid->scrollTo(cell);
    const QPoint at = grid->visualRect(cell).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    if (twice)
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    settle();
}

// A control over the frame or the title of a group box beside it: it stands on the group's border.
QStringList onGroupBorders(QWidget* sheet)
{
    QStringList found;
    for (QGroupBox* box : sheet->findChildren<QGroupBox*>()) {
        if (!box->isVisible() || !box->parentWidget())
            continue;
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.text = box->title();
        option.lineWidth = 1;
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        const QRect inside =
            box->style()
                ->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents, box)
                .translated(box->pos());
        for (QObject* child : box->parentWidget()->children()) {
            auto* w = qobject_cast<QWidget*>(child);
            if (!w || w == box || !w->isVisible() || w->isWindow() || qobject_cast<QGroupBox*>(w))
                continue;
            if (w->geometry().intersects(box->geometry()) && !inside.contains(w->geometry()))
                found << QStringLiteral("%1 stands on the border of %2")
                             .arg(w->objectName(), box->objectName());
        }
    }
    return found;
}

// The program with all its windows (the setup, the wizards, the editors), started as it starts.
struct WholeProgram {
    test::ScopedHome home;
    test::MessageRecorder boxes;
    core::StartupServices services;
    core::ProgramEntry entry{services};

    core::TMainScreen& screen() { return *entry.mainScreen(); }
    bool start()
    {
        core::ApplyApplicationLook(*qApp);
        entry.createForms();
        screen().show();
        const bool started = test::waitFor([this] { return screen().State.TrackingOn; });
        settle();
        return started && screen().Data;
    }
    // Started, the records added and read again through "Refresh", with every estimate field in use
    // when asked.
    bool startWith(void (*records)(data::TEstimateData&), bool everyField = false)
    {
        if (!start())
            return false;
        records(*screen().Data);
        if (everyField)
            test::DefineEstimateFields(screen(), *screen().Data, [](int, bool) { return true; });
        QTest::mouseClick(screen().AdjustColumns, Qt::LeftButton);
        settle();
        return true;
    }
};

} // namespace

// The setup changes the window after it was laid out: new estimate fields (a vendor and a weight add
// sort choices and columns) and new cost basis names (the cost basis choice grows and moves the
// assembly panel under it). Nothing is cut or hidden afterwards, without a resize or "Refresh".
TEST(TabFit, NothingIsCutAfterTheSetupChangesTheFieldsOrTheCostBasis)
{
    WholeProgram program;
    ASSERT_TRUE(program.start());
    core::TMainScreen& screen = program.screen();
    addWideRecords(*screen.Data);
    QTest::mouseClick(screen.AdjustColumns, Qt::LeftButton);
    settle();
    screen.resize(890, 612);
    settle();
    screen.FormResize();

    // Every estimate field in use, the vendor and the weight among them, as the setup's save applies
    // them.
    test::DefineEstimateFields(screen, *screen.Data, [](int, bool) { return true; });
    const QStringList afterFields = faultsOnEveryTab(screen);
    EXPECT_TRUE(afterFields.isEmpty()) << afterFields.join(u'\n').toStdString();

    // "Set to custom cost basis" with a slot renamed and another switched off, then "Done".
    test::clickTab(screen, screen.Utilities);
    bool stored = false;
    QTimer::singleShot(0, [&] {
        auto* setup = QApplication::activeModalWidget();
        if (!setup)
            return;
        if (auto* pages = setup->findChild<QTabWidget*>(QStringLiteral("GeneralSetupTabs")))
            pages->setCurrentIndex(setup::TCWSetup::CostBasis);
        settle();
        auto type = [](QComboBox* box, const QString& text) {
            box->lineEdit()->selectAll();
            QTest::keyClicks(box->lineEdit(), text);
        };
        type(setup->findChild<QComboBox*>(QStringLiteral("Custom1")), QStringLiteral("Per square metre"));
        type(setup->findChild<QComboBox*>(QStringLiteral("Custom2")), QStringLiteral("Do not use"));
        QTest::mouseClick(setup->findChild<QPushButton*>(QStringLiteral("CustomCostBasis")), Qt::LeftButton);
        settle();
        stored = screen.State.CostBasisNames.value(5) == u"Per square metre";
        QTest::mouseClick(setup->findChild<QPushButton*>(QStringLiteral("CostBasisOk")), Qt::LeftButton);
    });
    QTest::mouseClick(screen.Utilities->findChild<QPushButton*>(QStringLiteral("SetupCW")), Qt::LeftButton);
    settle();
    ASSERT_TRUE(stored);
    const QStringList afterCostBasis = faultsOnEveryTab(screen);
    EXPECT_TRUE(afterCostBasis.isEmpty()) << afterCostBasis.join(u'\n').toStdString();
    auto* find = screen.AssyPanel->findChild<QPushButton*>(QStringLiteral("CallFind1"));
    ASSERT_NE(find, nullptr);
    test::clickTab(screen, screen.Materials);
    EXPECT_TRUE(screen.AssyPanel->rect().contains(find->geometry()));
}

// The dialogs show their titles and controls whole at the default size, and the backup browser its
// file list beside the space chart after a backup.
TEST(TabFit, TheDialogsAndTheBackupBrowserShowWholeAtTheDefaultSize)
{
    WholeProgram program;
    ASSERT_TRUE(program.start());
    core::TMainScreen& screen = program.screen();
    test::MessageRecorder& boxes = program.boxes;
    addWideRecords(*screen.Data);
    QTest::mouseClick(screen.AdjustColumns, Qt::LeftButton);
    settle();
    screen.resize(890, 612);
    settle();
    QStringList faults;

    // Hours: a click on a labor item's hours.
    test::clickTab(screen, screen.LaborRates);
    ASSERT_GT(screen.LaborItemGrid->model()->rowCount(), 0);
    faults += faultsOfWindow(QStringLiteral("Edit hours and minutes"),
                             [&] { clickCell(screen.LaborItemGrid, 0, "HOURS"); });

    // The price override: a double click on a part's price in the estimate.
    test::clickTab(screen, screen.Estimate);
    auto* estimates = screen.Estimate->findChild<widgets::DBGrid*>(QStringLiteral("ProjectGrid"));
    ASSERT_NE(estimates, nullptr);
    clickCell(estimates, 0, "DESC");
    ASSERT_GT(screen.EstimateGrid->model()->rowCount(), 0);
    faults += faultsOfWindow(QStringLiteral("Enter new price per amount"),
                             [&] { clickCell(screen.EstimateGrid, 0, "cPrice", true); });

    // The bid date: a double click on a bid's date.
    test::clickTab(screen, screen.BidContents);
    ASSERT_GT(screen.BidGrid->model()->rowCount(), 0);
    faults +=
        faultsOfWindow(QStringLiteral("Edit bid date"), [&] { clickCell(screen.BidGrid, 0, "SDATE", true); });

    // The report sort orders of the setup: "Ascending" and "Descending" whole in their drop-downs.
    test::clickTab(screen, screen.Utilities);
    faults += faultsOfWindow(
        QStringLiteral("Costrel Works setup"),
        [&] {
            QTest::mouseClick(screen.Utilities->findChild<QPushButton*>(QStringLiteral("SetupCW")),
                              Qt::LeftButton);
        },
        [](QWidget* setup, QStringList& cut) {
            // The test's screen (800 x 600) is narrower than this dialog: its frame cannot lie inside.
            cut.removeIf(
                [](const QString& fault) { return fault.endsWith(QStringLiteral("leaves the screen")); });
            if (auto* pages = setup->findChild<QTabWidget*>(QStringLiteral("GeneralSetupTabs")))
                pages->setCurrentIndex(setup::TCWSetup::ReportSorts);
            settle();
            for (QComboBox* box : setup->findChildren<QComboBox*>()) {
                if (!box->isVisible() || !box->lineEdit() || box->findText(QStringLiteral("Descending")) < 0)
                    continue;
                const int text =
                    box->lineEdit()->fontMetrics().horizontalAdvance(QStringLiteral("Descending"));
                if (box->lineEdit()->width() < text + 4)
                    cut << QStringLiteral("a sort direction shows %1 of the %2 \"Descending\" needs")
                               .arg(box->lineEdit()->width())
                               .arg(text + 4);
            }
        });

    // The import wizard's choices.
    faults += faultsOfWindow(QStringLiteral("Import wizard"), [&] {
        QTest::mouseClick(screen.Utilities->findChild<QPushButton*>(QStringLiteral("CallImportWizard")),
                          Qt::LeftButton);
    });

    // The Utilities tab's buttons beside the backup group, and the backup browser after a backup.
    faults += onGroupBorders(screen.Utilities);
    QTest::mouseClick(screen.Utilities->findChild<QPushButton*>(QStringLiteral("BackupAll")), Qt::LeftButton);
    settle();
    ASSERT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'\n').toStdString();
    faults += cutCaptions(screen.Utilities) + overlapping(screen.Utilities);
    auto* files = screen.Utilities->findChild<QListWidget*>(QStringLiteral("FileListBox"));
    ASSERT_NE(files, nullptr);
    ASSERT_GT(files->count(), 0);
    for (int i = 0; i < files->count(); ++i)
        if (!files->viewport()->rect().contains(files->visualItemRect(files->item(i))))
            faults << files->item(i)->text() + QStringLiteral(" is cut");
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

namespace {

// The row of a grid whose column shows the text; -1 when none does.
int rowShowing(widgets::DBGrid* grid, const char* field, const QString& text)
{
    const int column = columnOf(grid, field);
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        if (grid->model()->index(row, column).data().toString() == text)
            return row;
    return -1;
}

// A title as the style draws it: an "&" before a letter underlines it, "&&" shows one "&".
QString drawnTitle(const QString& title)
{
    QString drawn;
    for (int i = 0; i < title.size(); ++i) {
        if (title[i] == u'&' && i + 1 < title.size())
            ++i;
        drawn += title[i];
    }
    return drawn;
}

// Whether a line edit shows its text whole, from its first character to its last.
bool showsWhole(const QLineEdit* edit)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
    const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    const int room = contents.width() - 2 * 2 - edit->textMargins().left() - edit->textMargins().right();
    return edit->fontMetrics().horizontalAdvance(edit->text()) < room;
}

// The long customer and its first estimate, chosen by clicks in the Estimate tab's lists.
void chooseLongEstimate(core::TMainScreen& screen)
{
    test::clickTab(screen, screen.Estimate);
    auto* customers = screen.Estimate->findChild<widgets::DBGrid*>(QStringLiteral("CompanyGrid"));
    auto* estimates = screen.Estimate->findChild<widgets::DBGrid*>(QStringLiteral("ProjectGrid"));
    ASSERT_TRUE(customers && estimates);
    const int customer = rowShowing(customers, "NAME", QString::fromLatin1(LongCustomer));
    ASSERT_GE(customer, 0);
    clickCell(customers, customer, "NAME");
    ASSERT_EQ(estimates->model()->rowCount(), 5);
    clickCell(estimates, rowShowing(estimates, "DESC", longEstimate(1)), "DESC");
}

QWidget* shownWindowNamed(const char* name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == QLatin1String(name))
            return w;
    return nullptr;
}

} // namespace

// A contractor's long names, codes and figures, every estimate field in use: on every tab at the
// default size and on a large screen, each code, figure, section, room and vendor shows whole (names
// up to forty characters; a code as far as its list has room, whole in its hint), the lists of
// customers show their names whole by scrolling sideways, an "&" in a name shows as itself, and the quick
// total of a billion dollars shows whole in its box.
TEST(TabFit, AContractorsLongValuesShowWholeOnEveryTab)
{
    WholeProgram program;
    ASSERT_TRUE(program.startWith(addLongRecords, true));
    core::TMainScreen& screen = program.screen();
    auto* costBasis = screen.Materials->findChild<widgets::RadioGroup*>(QStringLiteral("TypeSelection"));
    ASSERT_NE(costBasis, nullptr);
    const QStringList costBasisNames = costBasis->items();

    chooseLongEstimate(screen);
    ASSERT_EQ(screen.EstimateGrid->model()->rowCount(), 4);

    for (QSize size : {QSize(890, 612), QSize(1280, 770)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        screen.resize(size);
        settle();
        QStringList faults;
        for (int tab = 0; tab < screen.TabControl->count(); ++tab) {
            test::clickTab(screen, screen.TabControl->widget(tab));
            for (const QString& fault : cutColumns(screen.TabControl->widget(tab), costBasisNames))
                faults << screen.TabControl->tabText(tab) + QStringLiteral(": ") + fault;
        }
        EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    }

    // A room typed into a cell shows whole at once, without "Refresh".
    test::clickTab(screen, screen.Estimate);
    const QString room = QStringLiteral("Electrical room 2 & generator enclosure");
    clickCell(screen.EstimateGrid, 0, "SECTION");
    QTest::keyClick(screen.EstimateGrid, Qt::Key_F2);
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, room);
    QTest::keyClick(editor, Qt::Key_Return);
    settle();
    const int section = columnOf(screen.EstimateGrid, "SECTION");
    ASSERT_EQ(screen.EstimateGrid->model()->index(0, section).data().toString(), room);
    // Whole, unless the list has no more room (then whole in its hint).
    EXPECT_TRUE(screen.EstimateGrid->columnWidth(section) >= cellWidthFor(screen.EstimateGrid, room) ||
                listIsFull(screen.EstimateGrid))
        << screen.EstimateGrid->columnWidth(section);

    // The names in the titles of the item list and the bid list, "&" and all.
    test::clickTab(screen, screen.Estimate);
    EXPECT_TRUE(
        drawnTitle(screen.EstimatePanel->title())
            .startsWith(QStringLiteral("Estimate items for ") + QString::fromLatin1(LongCustomer).left(12)))
        << screen.EstimatePanel->title().toStdString();
    test::clickTab(screen, screen.BidContents);
    auto* bidCustomers = screen.BidContents->findChild<widgets::DBGrid*>(QStringLiteral("CustomerGrid2"));
    ASSERT_NE(bidCustomers, nullptr);
    // Another customer first, then the long one: the list of bids follows the customer chosen.
    clickCell(bidCustomers, rowShowing(bidCustomers, "NAME", QStringLiteral("Acme Electric")), "NAME");
    clickCell(bidCustomers, rowShowing(bidCustomers, "NAME", QString::fromLatin1(LongCustomer)), "NAME");
    EXPECT_TRUE(
        drawnTitle(screen.BidPanel->title())
            .startsWith(QStringLiteral("Bids for customer: ") + QString::fromLatin1(LongCustomer).left(12)))
        << screen.BidPanel->title().toStdString();

    // "Sum": a billion dollars, its leading digit and its cents in the box.
    test::clickTab(screen, screen.Estimate);
    auto* sum = screen.Estimate->findChild<QPushButton*>(QStringLiteral("QuickTotal"));
    auto* amount = screen.Estimate->findChild<QLineEdit*>(QStringLiteral("TotalAmt"));
    ASSERT_TRUE(sum && amount);
    QTest::mouseClick(sum, Qt::LeftButton);
    settle();
    EXPECT_GE(amount->text().size(), 16) << amount->text().toStdString(); // "1,234,567,890.12"
    EXPECT_TRUE(showsWhole(amount)) << amount->text().toStdString() << " in " << amount->width();
    const QStringList panel = cutCaptions(screen.EstimatePanel) + overlapping(screen.EstimatePanel);
    EXPECT_TRUE(panel.isEmpty()) << panel.join(u'\n').toStdString();

    // "Find and clone an estimate": its customers and estimates whole, by scrolling sideways.
    QTest::mouseClick(screen.Estimate->findChild<QPushButton*>(QStringLiteral("CloneAProject")),
                      Qt::LeftButton);
    settle();
    QWidget* clone = shownWindowNamed("CloneProject");
    ASSERT_NE(clone, nullptr);
    const std::pair<const char*, QString> names[] = {{"CustomerGrid3", QString::fromLatin1(LongCustomer)},
                                                     {"ProjectsGrid", longEstimate(1)},
                                                     {"CustomerGrid", QString::fromLatin1(LongCustomer)}};
    for (const auto& [name, text] : names) {
        auto* list = clone->findChild<widgets::DBGrid*>(QString::fromLatin1(name));
        ASSERT_NE(list, nullptr);
        EXPECT_GE(list->columnWidth(0), cellWidthFor(list, text)) << name;
        EXPECT_GE(list->viewport()->width() + list->horizontalScrollBar()->maximum(),
                  list->horizontalHeader()->length())
            << name;
    }
    clone->close();
}

// The notes editor, the bid template editor and the clone dialog: the first time over the main window
// (not at the screen's corner), then where the user moved them; Esc closes each.
TEST(TabFit, KeptWindowsOpenOverTheMainWindowThenWhereTheyWereMoved)
{
    WholeProgram program;
    ASSERT_TRUE(program.startWith(addLongRecords, true));
    core::TMainScreen& screen = program.screen();
    screen.resize(890, 612);
    settle();
    chooseLongEstimate(screen);
    ASSERT_GT(screen.EstimateGrid->model()->rowCount(), 0);

    struct Kept {
        const char* name;
        std::function<void()> open;
    };
    const Kept windows[] = {
        {"UpdateNotes",
         [&] {
             test::clickTab(screen, screen.Estimate);
             clickCell(screen.EstimateGrid, 0, "SECTION", true);
         }},
        {"BidFormat",
         [&] {
             test::clickTab(screen, screen.BidDocument);
             QTest::mouseClick(screen.BidDocumentTab->SetupBidFormat, Qt::LeftButton);
         }},
        {"CloneProject",
         [&] {
             test::clickTab(screen, screen.Estimate);
             QTest::mouseClick(screen.Estimate->findChild<QPushButton*>(QStringLiteral("CloneAProject")),
                               Qt::LeftButton);
         }},
    };
    const QRect area = screen.screen()->availableGeometry();
    for (const Kept& kept : windows) {
        SCOPED_TRACE(kept.name);
        kept.open();
        settle();
        QWidget* window = shownWindowNamed(kept.name);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(screen.frameGeometry().contains(window->frameGeometry().center()));
        if (window->frameGeometry().width() < area.width() &&
            window->frameGeometry().height() < area.height()) {
            EXPECT_NE(window->frameGeometry().topLeft(), area.topLeft());
        }
        if (window->minimumSize().width() < 500 && window->minimumSize().height() < 400)
            window->resize(500, 400); // smaller than the screen, as a user may leave it
        const QPoint moved = area.topLeft() + QPoint(23, 31);
        window->move(moved);
        settle();
        QWidget* focus = window->focusWidget() ? window->focusWidget() : window;
        QTest::keyClick(focus, Qt::Key_Escape);
        settle();
        ASSERT_FALSE(window->isVisible());
        kept.open();
        settle();
        ASSERT_TRUE(window->isVisible());
        EXPECT_EQ(window->frameGeometry().topLeft(), moved);
        window->close();
        settle();
    }
}

// A catalog longer than the rows measured at once: a code far down widens its column once the user
// scrolls to it.
TEST(TabFit, ACodeScrolledIntoViewWidensItsColumn)
{
    WholeProgram program;
    ASSERT_TRUE(program.startWith([](data::TEstimateData& d) {
        for (int i = 0; i < 2 * widgets::DBGrid::ValueFitRows; ++i) {
            const bool last = i + 1 == 2 * widgets::DBGrid::ValueFitRows;
            add(d.PartsTable3,
                {{"PARTID", 9000 + i},
                 {"RN", i + 1},
                 {"CODE", last ? QStringLiteral("WWWW-MMMM-WWWW-MMMM") : QStringLiteral("P-%1").arg(i)},
                 {"ORDER", i},
                 {"PRICE", 1.5},
                 {"TYPE", 2},
                 {"DESC", "Part"}});
        }
    }));
    core::TMainScreen& screen = program.screen();
    test::clickTab(screen, screen.Materials);
    widgets::DBGrid* parts = screen.PartsGrid;
    const int code = columnOf(parts, "CODE");
    const int needed = cellWidthFor(parts, QStringLiteral("WWWW-MMMM-WWWW-MMMM"));
    const int before = parts->columnWidth(code);
    ASSERT_LT(before, needed) << "the long code is among the rows measured at the top";
    // Paged down by clicks in the scroll bar's trough, the current row left where it is.
    QScrollBar* bar = parts->verticalScrollBar();
    for (int click = 0; click < 100 && bar->value() < bar->maximum(); ++click)
        QTest::mouseClick(bar, Qt::LeftButton, {},
                          QPoint(bar->width() / 2, bar->height() - bar->width() - 4));
    ASSERT_EQ(bar->value(), bar->maximum());
    settle();
    // As wide as the code, or as the list has room for.
    EXPECT_GT(parts->columnWidth(code), before);
    EXPECT_TRUE(parts->columnWidth(code) >= needed || listIsFull(parts)) << parts->columnWidth(code);
}

// The window made larger while another tab shows: the Estimate tab, shown afterwards, is laid out for
// the new size, its sort choices whole and reaching to the quick totals beside them.
TEST(TabFit, ATabShownAfterTheWindowGrewOnAnotherTabIsLaidOutForTheNewSize)
{
    WholeProgram program;
    ASSERT_TRUE(program.startWith(addLongRecords, true));
    core::TMainScreen& screen = program.screen();
    screen.resize(890, 600);
    settle();
    test::clickTab(screen, screen.LaborRates);
    screen.resize(1600, 1000);
    settle();
    test::clickTab(screen, screen.Estimate);
    settle();
    auto* quickTotals = screen.Estimate->findChild<QWidget*>(QStringLiteral("QuickTotalPanel"));
    ASSERT_NE(quickTotals, nullptr);
    ASSERT_GE(screen.EstimateSortBy->items().size(), 10);
    const QStringList cut = cutCaptions(screen.EstimateSortBy);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
    EXPECT_LT(quickTotals->x() - screen.EstimateSortBy->geometry().right(), 30)
        << "the sort choices end at " << screen.EstimateSortBy->geometry().right() << ", the totals start at "
        << quickTotals->x();
}

// "Add project description text" opens beside the main window's left edge, over the main window,
// and after the user moved it, where it was left.
TEST(TabFit, TheProjectDescriptionTextWindowOpensOverTheMainWindowThenWhereItWasMoved)
{
    WholeProgram program;
    ASSERT_TRUE(program.startWith(addLongRecords, true));
    core::TMainScreen& screen = program.screen();
    const QRect area = screen.screen()->availableGeometry();
    screen.resize(890, 612);
    screen.move(area.topLeft() + QPoint(60, 20));
    settle();
    chooseLongEstimate(screen);
    auto open = [&] {
        // The button is clicked in the main window, which is then the active one.
        screen.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&screen));
        test::clickTab(screen, screen.BidDocument);
        QTest::mouseClick(screen.BidDocument->findChild<QPushButton*>(QStringLiteral("AddText")),
                          Qt::LeftButton);
        settle();
        return shownWindowNamed("AddNotes");
    };
    QWidget* window = open();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(screen.frameGeometry().contains(window->frameGeometry().center()));
    EXPECT_EQ(window->frameGeometry().top(), screen.frameGeometry().top());
    EXPECT_EQ(window->frameGeometry().left(), std::max(area.left(), screen.frameGeometry().left() - 40));

    const QPoint moved = area.topLeft() + QPoint(23, 31);
    window->move(moved);
    settle();
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("Done")), Qt::LeftButton);
    settle();
    ASSERT_FALSE(window->isVisible());
    ASSERT_EQ(open(), window);
    EXPECT_EQ(window->frameGeometry().topLeft(), moved);
    window->close();
    settle();
}

// A vendor of forty characters in the parts list, at the size the window opens at: the vendor gives
// way, so that every column, "Cost basis" and "Unit weight" too, ends inside the grid with its title
// whole, and the description keeps its twenty characters.
TEST(TabFit, ALongVendorLeavesEveryPartsColumnInsideTheGrid)
{
    static const QString vendor = QStringLiteral("Northern Consolidated Electric Supply Co");
    WholeProgram program;
    ASSERT_TRUE(program.startWith([](data::TEstimateData& d) {
        add(d.PartsTable3, {{"PARTID", 9100},
                            {"RN", 1},
                            {"CODE", "CB-20"},
                            {"ORDER", 1},
                            {"VENDOR", vendor},
                            {"PRICE", 12.5},
                            {"WEIGHTPER", 0.5},
                            {"TYPE", 2},
                            {"DESC", "Circuit breaker 20 A"}});
    }));
    core::TMainScreen& screen = program.screen();
    // The vendor field in use besides the built-in ones.
    test::DefineEstimateFields(screen, *screen.Data,
                               [](int slot, bool builtInUse) { return builtInUse || slot == 4; });
    QTest::mouseClick(screen.AdjustColumns, Qt::LeftButton);
    settle();
    test::clickTab(screen, screen.Materials);
    settle();
    widgets::DBGrid* parts = screen.PartsGrid;
    const int vendorColumn = columnOf(parts, "VENDOR");
    const int basis = columnOf(parts, "cBasis");
    const int description = columnOf(parts, "DESC");
    ASSERT_TRUE(vendorColumn >= 0 && basis >= 0 && description >= 0);
    ASSERT_FALSE(parts->isColumnHidden(basis));
    ASSERT_EQ(parts->model()->index(0, vendorColumn).data().toString(), vendor);
    ASSERT_EQ(parts->horizontalScrollBar()->value(), 0);

    QStringList outside;
    for (int c = 0; c < parts->model()->columnCount(); ++c) {
        if (parts->isColumnHidden(c) || parts->columnWidth(c) == 0)
            continue;
        const QString title = parts->model()->headerData(c, Qt::Horizontal).toString();
        const int right = parts->columnViewportPosition(c) + parts->columnWidth(c);
        if (right > parts->viewport()->width())
            outside << QStringLiteral("\"%1\" ends at %2 of %3")
                           .arg(title)
                           .arg(right)
                           .arg(parts->viewport()->width());
        if (parts->columnWidth(c) < parts->horizontalHeader()->sectionSizeHint(c))
            outside << QStringLiteral("\"%1\" title cut at %2").arg(title).arg(parts->columnWidth(c));
    }
    EXPECT_TRUE(outside.isEmpty()) << outside.join(u'\n').toStdString();
    EXPECT_EQ(parts->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(parts->model()->headerData(basis, Qt::Horizontal).toString(), QStringLiteral("Cost basis"));
    EXPECT_GE(parts->columnWidth(description), cellWidthFor(parts, QString::fromLatin1(TwentyCharacters)));
    // The vendor takes what the others leave: more than its title.
    EXPECT_GT(parts->columnWidth(vendorColumn), parts->horizontalHeader()->sectionSizeHint(vendorColumn));
}

namespace {

// The columns of a grid that end past its right edge, or whose title is cut; and whether the grid can
// scroll sideways.
QStringList columnsOutOfSight(widgets::DBGrid* grid)
{
    QStringList outside;
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
        if (grid->isColumnHidden(c) || grid->columnWidth(c) == 0)
            continue;
        const QString title = grid->model()->headerData(c, Qt::Horizontal).toString();
        const int right = grid->columnViewportPosition(c) + grid->columnWidth(c);
        if (right > grid->viewport()->width())
            outside << QStringLiteral("%1 \"%2\" ends at %3 of %4")
                           .arg(grid->objectName(), title)
                           .arg(right)
                           .arg(grid->viewport()->width());
        if (grid->columnWidth(c) < grid->horizontalHeader()->sectionSizeHint(c))
            outside << QStringLiteral("%1 \"%2\" title cut at %3")
                           .arg(grid->objectName(), title)
                           .arg(grid->columnWidth(c));
    }
    if (grid->horizontalScrollBar()->maximum() > 0)
        outside << grid->objectName() + QStringLiteral(" scrolls sideways");
    return outside;
}

// The text the grid's hint shows over a cell.
QString hintOver(widgets::DBGrid* grid, const QModelIndex& cell)
{
    const QPoint at = grid->visualRect(cell).center();
    QHelpEvent help(QEvent::ToolTip, at, grid->viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid->viewport(), &help);
    const QString text = QToolTip::text();
    QToolTip::hideText();
    return text;
}

int rowWith(widgets::DBGrid* grid, int column, const QString& text)
{
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        if (grid->model()->index(row, column).data().toString() == text)
            return row;
    return -1;
}

} // namespace

// Parts with codes of nineteen and twenty characters at three window sizes: every column ends inside
// the grid with its title whole, "Cost basis" and its values too; the description keeps its twenty
// characters; a code the grid has no room for is cut, whole in its hint and in its editor.
TEST(TabFit, LongCodesLeaveEveryPartsColumnInsideTheGridAtEverySize)
{
    WholeProgram program;
    ASSERT_TRUE(program.startWith(addLongRecords));
    core::TMainScreen& screen = program.screen();
    const QString code = QStringLiteral("PVC-SCH40-CONDUIT-34");
    for (const QSize size : {QSize(1600, 1000), QSize(1280, 800), QSize(890, 612)}) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()).toStdString());
        screen.resize(size);
        settle();
        test::clickTab(screen, screen.Materials);
        settle();
        widgets::DBGrid* parts = screen.PartsGrid;
        const int codeColumn = columnOf(parts, "CODE");
        const int basis = columnOf(parts, "cBasis");
        const int description = columnOf(parts, "DESC");
        ASSERT_FALSE(parts->isColumnHidden(basis));
        const QStringList outside = columnsOutOfSight(parts);
        EXPECT_TRUE(outside.isEmpty()) << outside.join(u'\n').toStdString();
        EXPECT_GE(parts->columnWidth(basis), widestCell(parts, basis));
        EXPECT_GE(parts->columnWidth(description),
                  cellWidthFor(parts, QString::fromLatin1(TwentyCharacters)));

        const int row = rowWith(parts, codeColumn, code);
        ASSERT_GE(row, 0);
        const QModelIndex cell = parts->model()->index(row, codeColumn);
        if (parts->columnWidth(codeColumn) < cellWidthFor(parts, code)) {
            EXPECT_EQ(hintOver(parts, cell), code);
        }
        // The editor holds the whole code.
        QTest::mouseClick(parts->viewport(), Qt::LeftButton, {}, parts->visualRect(cell).center());
        QTest::keyClick(parts->viewport(), Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->text(), code);
        QTest::keyClick(editor, Qt::Key_Escape);
        settle();
    }
}

// A window laid out at 1600 x 1000 and then made 890 x 612, with a bid name of eighty characters and
// estimate codes of twenty: the bid list shows Date, No. and Approved beside the name, cut, whole in its
// hint; the estimate's "Price per", T. Hours and Total show their values whole inside the grid.
TEST(TabFit, AWindowMadeSmallKeepsTheBidsDateAndTheEstimatesTotalsInSight)
{
    static const QString bidName =
        QStringLiteral("Maximilian Featherstonehaugh-Worthington the Third Esq. Harbour Authority Dist Bid");
    WholeProgram program;
    ASSERT_TRUE(program.startWith([](data::TEstimateData& d) {
        addLongRecords(d);
        add(d.BidTable2, {{"BIDID", 8031},
                          {"CID", LongCustomerId},
                          {"DESC", bidName.left(80)},
                          {"SDATE", widestDate()},
                          {"BIDNO", 123457}});
    }));
    core::TMainScreen& screen = program.screen();
    screen.resize(1600, 1000);
    settle();
    chooseLongEstimate(screen);
    settle();
    test::clickTab(screen, screen.BidContents);
    auto* bidCustomers = screen.BidContents->findChild<widgets::DBGrid*>(QStringLiteral("CustomerGrid2"));
    ASSERT_NE(bidCustomers, nullptr);
    clickCell(bidCustomers, rowShowing(bidCustomers, "NAME", QString::fromLatin1(LongCustomer)), "NAME");
    settle();
    screen.resize(890, 612);
    settle();

    test::clickTab(screen, screen.BidContents);
    settle();
    widgets::DBGrid* bids = screen.BidGrid;
    ASSERT_EQ(bids->model()->rowCount(), 2);
    QStringList outside = columnsOutOfSight(bids);
    EXPECT_TRUE(outside.isEmpty()) << outside.join(u'\n').toStdString();
    for (int c = 1; c <= 3; ++c)
        EXPECT_GE(bids->columnWidth(c), widestCell(bids, c)) << c;
    const int row = rowWith(bids, 0, bidName.left(80));
    ASSERT_GE(row, 0);
    EXPECT_EQ(hintOver(bids, bids->model()->index(row, 0)), bidName.left(80));

    test::clickTab(screen, screen.Estimate);
    settle();
    widgets::DBGrid* items = screen.EstimateGrid;
    ASSERT_EQ(items->model()->rowCount(), 4) << "the estimate with the long codes is shown";
    outside = columnsOutOfSight(items);
    EXPECT_TRUE(outside.isEmpty()) << outside.join(u'\n').toStdString();
    for (const char* field : {"cPrice", "cHours", "cAmount"}) {
        const int c = columnOf(items, field);
        if (items->isColumnHidden(c))
            continue;
        EXPECT_GE(items->columnWidth(c), widestCell(items, c)) << field;
    }
}
