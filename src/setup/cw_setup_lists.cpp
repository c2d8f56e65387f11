// The setup dialog's report sort order and cost basis pages.
#include "setup/cw_setup.h"
#include "setup/sort_orders.h"

#include "data/estimate_data.h"
#include "data/main_state.h"
#include "data/table_schema.h"
#include "platform/dataset/table_component.h"
#include "platform/widgets/failure_guard.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTableWidget>

#include <algorithm>

namespace costrel::setup {

namespace {

// Creates a named push button. The tooltip is set only when a hint is given.
QPushButton* listButton(QWidget* parent, const char* name, const QString& caption, const QString& hint = {})
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    if (!hint.isEmpty())
        b->setToolTip(hint);
    return b;
}

// Grid column c: 0 NAME, then per key its direction (odd) and caption (even).
QString sortField(int column)
{
    // Worked numbers: column 1 gives key 1 and "SO1", column 2 gives key (2-1)/2+1 = 1 and "AF1",
    // and column 8 gives key 7/2+1 = 4 and "AF4". The callers pass only columns 1 to 8.
    const int key = (column - 1) / 2 + 1;
    return (column % 2 ? QStringLiteral("SO") : QStringLiteral("AF")) + QString::number(key);
}

} // namespace

// The grid has nine columns: the sort name, then four keys of two columns each (direction and
// field). Direction columns start 58 wide and field columns 102. Rows are added by loadSortsGrid,
// not here.
void TCWSetup::buildSortsPage(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    auto* group = new QGroupBox(QStringLiteral("Printed estimate and work order sort orders"), page);
    auto* grid = new QGridLayout(group);
    sortsGrid_ = new QTableWidget(0, 9, group);
    sortsGrid_->setObjectName(QStringLiteral("SortsGrid"));
    QStringList titles{QStringLiteral("Sort")};
    for (int key = 1; key <= 4; ++key)
        titles << QStringLiteral("%1:Ordr").arg(key) << QStringLiteral("%1:Fld").arg(key);
    sortsGrid_->setHorizontalHeaderLabels(titles);
    sortsGrid_->verticalHeader()->setDefaultSectionSize(22);
    sortsGrid_->setColumnWidth(0, 100);
    for (int column = 1; column < 9; ++column)
        sortsGrid_->setColumnWidth(column, column % 2 ? 58 : 102);
    sortsGrid_->setToolTip(
        QStringLiteral("Choose the direction and field of each key, then Set to custom sort order"));
    grid->addWidget(sortsGrid_, 0, 0, 1, 5);
    auto* setDefault = listButton(group, "SetDefaultSorts", QStringLiteral("Set to default sort order"));
    auto* help = listButton(group, "SortOrderHelp", QStringLiteral("Help"));
    auto* setCustom = listButton(group, "SetCustomSorts", QStringLiteral("Set to custom sort order"));
    auto* done = listButton(group, "SortOrderOk", QStringLiteral("Done"), QStringLiteral("Close"));
    grid->addWidget(setDefault, 1, 0);
    grid->addWidget(setCustom, 1, 1);
    grid->addWidget(help, 1, 2);
    grid->addWidget(done, 1, 3);
    grid->setColumnStretch(4, 1);
    layout->addWidget(group);
    connect(setDefault, &QPushButton::clicked, this, widgets::guarded([this] { SetDefaultSortsClick(); }));
    connect(setCustom, &QPushButton::clicked, this, widgets::guarded([this] { SetCustomSortsClick(); }));
    connect(help, &QPushButton::clicked, this,
            widgets::guarded([this] { openHelp(QStringLiteral("Sort_orders.htm")); }));
    connect(done, &QPushButton::clicked, this, widgets::guarded([this] { close(); }));
}

// Rebuilds the grid from SortTable. The grid stays empty when the params table is not open.
// SortTable is opened if needed and is left open afterwards.
void TCWSetup::loadSortsGrid()
{
    dataset::TableComponent& sorts = c_.Data->SortTable;
    sortsGrid_->setRowCount(0);
    if (!c_.Data->ParamsTable.isOpen())
        return;
    if (!sorts.isOpen())
        sorts.open();
    // While the grid is filled, loadingSorts_ stays true, so the combo boxes' text changes are not
    // written back through sortCellChanged. The earlier value comes back when the function leaves,
    // by exception too.
    const QScopedValueRollback loading(loadingSorts_, true);
    int row = 0;
    for (sorts.first(); !sorts.eof(); sorts.next(), ++row) {
        sortsGrid_->insertRow(row);
        auto* name = new QTableWidgetItem(sorts.text(QStringLiteral("NAME")));
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        // The row's SORTID rides on the name cell, so sortCellChanged finds the record by its ID
        // and not by its grid position.
        name->setData(Qt::UserRole, QVariant::fromValue<qint64>(sorts.integer(QStringLiteral("SORTID"))));
        sortsGrid_->setItem(row, 0, name);
        for (int column = 1; column < 9; ++column) {
            auto* box = new QComboBox(sortsGrid_);
            const QString stored = sorts.text(sortField(column));
            if (column % 2) {
                box->addItems({QStringLiteral("Ascending"), QStringLiteral("Descending")});
                box->setEditable(true);
                // Kept by their first three letters, shown as the words they stand for.
                const QStringList words{QStringLiteral("Ascending"), QStringLiteral("Descending")};
                // A stored "des" or "DESC" shows as "Descending". A stored value shorter than
                // three letters, or one that starts neither word, shows as it is stored.
                const auto word = std::find_if(words.begin(), words.end(), [&](const QString& w) {
                    return stored.size() >= 3 && w.startsWith(stored, Qt::CaseInsensitive);
                });
                box->setEditText(word != words.end() ? *word : stored);
            } else {
                box->addItems(SortKeyCaptions());
                box->setEditable(true);
                // Every key's field box is limited to the schema width of AF1.
                box->lineEdit()->setMaxLength(data::TextFieldWidth(u"sorts.DBF", "AF1"));
                box->setEditText(stored);
            }
            box->setFrame(false);
            // The column as wide as its words and the drop-down arrow ("Descending" whole); the grid
            // scrolls sideways when the columns then do not fit.
            if (sortsGrid_->columnWidth(column) < box->sizeHint().width())
                sortsGrid_->setColumnWidth(column, box->sizeHint().width());
            // Row and column are captured by value. They match the grid as built by this load,
            // which is cleared and rebuilt on each reload.
            connect(box, &QComboBox::currentTextChanged, this,
                    widgets::guarded(
                        [this, row, column](const QString& text) { sortCellChanged(row, column, text); }));
            sortsGrid_->setCellWidget(row, column, box);
        }
    }
}

// Writes one edited cell straight to its SortTable record, with no separate save. Nothing is
// written while loading, while the dialog is not open, or when no record has the row's SORTID.
void TCWSetup::sortCellChanged(int row, int column, const QString& text)
{
    if (loadingSorts_ || !setupOpen_)
        return;
    dataset::TableComponent& sorts = c_.Data->SortTable;
    const qint64 id = sortsGrid_->item(row, 0)->data(Qt::UserRole).toLongLong();
    if (!sorts.locate(QStringLiteral("SORTID"), static_cast<std::int64_t>(id)))
        return;
    sorts.edit();
    // "Ascending" and "Descending" are kept by their first three letters.
    sorts.setText(sortField(column),
                  column % 2 ? text.left(3) : text.left(data::TextFieldWidth(u"sorts.DBF", "AF1")));
    sorts.post();
}

// Asks services_ for the default sorts, then reloads so the grid shows them.
void TCWSetup::SetDefaultSortsClick()
{
    services_.EnsureDefaultSorts(true);
    loadSortsGrid();
}

// Runs ComputeSortColumns on SortTable, then reloads the grid from the result.
void TCWSetup::SetCustomSortsClick()
{
    ComputeSortColumns(c_.Data->SortTable);
    loadSortsGrid();
}

// Two columns of fifteen rows each, lined up. Both start with the five fixed names. The defaults
// column then shows ten "Custom" labels, and the custom column ten editable boxes. Boxes 1 to 3
// first offer default names 5 to 7, so DefaultCostBasisNames needs at least eight entries. The
// other boxes first offer DoNotUse.
void TCWSetup::buildCostBasisPage(QWidget* page)
{
    auto* grid = new QGridLayout(page);
    const QStringList fixed{"Per foot", "Per foot-lb.", "Per item", "Per meter", "Per m.-kilo"};
    auto* defaults = new QGroupBox(QStringLiteral("Default cost basis"), page);
    auto* defaultsLayout = new QVBoxLayout(defaults);
    for (const QString& name : fixed)
        defaultsLayout->addWidget(new QLabel(name, defaults));
    for (int i = 0; i < 10; ++i)
        defaultsLayout->addWidget(new QLabel(QStringLiteral("Custom"), defaults));
    auto* custom = new QGroupBox(QStringLiteral("Custom cost basis"), page);
    auto* customLayout = new QVBoxLayout(custom);
    for (const QString& name : fixed)
        customLayout->addWidget(new QLabel(name, custom));
    const QStringList defaultNames = SetupServices::DefaultCostBasisNames();
    for (int i = 0; i < 10; ++i) {
        auto* box = new QComboBox(custom);
        box->setObjectName(QStringLiteral("Custom%1").arg(i + 1));
        box->setEditable(true);
        // Each box's text is limited to the schema width of COSTBASIS1.
        box->lineEdit()->setMaxLength(data::TextFieldWidth(u"cfields.DBF", "COSTBASIS1"));
        if (i < 3)
            box->addItems({defaultNames[5 + i], QStringLiteral("Rename"), SetupServices::DoNotUse});
        else
            box->addItems({SetupServices::DoNotUse, QStringLiteral("Rename")});
        customBoxes_[static_cast<size_t>(i)] = box;
        customLayout->addWidget(box);
    }
    grid->addWidget(defaults, 0, 0, 2, 1);
    grid->addWidget(custom, 0, 1, 2, 1);
    auto* setDefault = listButton(page, "DefaultCostBasis", QStringLiteral("Set to default cost basis"));
    auto* setCustom = listButton(page, "CustomCostBasis", QStringLiteral("Set to custom cost basis"));
    auto* help = listButton(page, "PartsCostBasisHelp", QStringLiteral("Help"));
    auto* done = listButton(page, "CostBasisOk", QStringLiteral("Done"), QStringLiteral("Close"));
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {setDefault, setCustom, help, done})
        buttons->addWidget(b);
    buttons->addStretch(1);
    grid->addLayout(buttons, 0, 2);
    grid->setColumnStretch(3, 1);
    connect(setDefault, &QPushButton::clicked, this, widgets::guarded([this] { DefaultCostBasisClick(); }));
    connect(setCustom, &QPushButton::clicked, this, widgets::guarded([this] { CustomCostBasisClick(); }));
    connect(help, &QPushButton::clicked, this,
            widgets::guarded([this] { openHelp(QStringLiteral("Custom_parts.htm")); }));
    connect(done, &QPushButton::clicked, this, widgets::guarded([this] { close(); }));
}

void TCWSetup::DefaultCostBasisClick()
{
    // Passes the default names from index 5 on. The boxes then show what the state holds in
    // CostBasisNames slots 5 to 14, and a slot past the end of that list shows as empty.
    services_.SetCustomCostBasis(SetupServices::DefaultCostBasisNames().mid(5));
    for (int slot = 0; slot < 10; ++slot)
        customBoxes_[static_cast<size_t>(slot)]->setEditText(c_.State->CostBasisNames.value(slot + 5));
}

void TCWSetup::CustomCostBasisClick()
{
    // Takes the ten boxes' current texts in box order.
    QStringList texts;
    for (QComboBox* box : customBoxes_)
        texts << box->currentText();
    services_.SetCustomCostBasis(texts);
    // The boxes are refilled from the state, so they show the names as services_ stored them, not
    // as they were typed.
    for (int slot = 0; slot < 10; ++slot)
        customBoxes_[static_cast<size_t>(slot)]->setEditText(c_.State->CostBasisNames.value(slot + 5));
}

} // namespace costrel::setup
