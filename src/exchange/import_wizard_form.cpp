// The controls of the import wizard: three tabs, the help button and the two-panel status bar.
#include "exchange/import_wizard.h"
#include "exchange/source_grid_model.h"
#include "platform/widgets/failure_guard.h"
#include "platform/widgets/radio_group.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

#include <algorithm>

namespace costrel::exchange {

namespace {

// Makes a push button owned by parent at fixed pixel bounds rather than in a layout, so it stays
// where it is put when the window is resized. An empty hint leaves the button with no tooltip.
QPushButton* button(QWidget* parent, const char* name, const QString& text, const QRect& bounds,
                    const QString& hint = {})
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(bounds);
    b->setToolTip(hint);
    return b;
}

// A drop-down list of source column names that the user may also type into, with its label.
QComboBox* mappingList(QGridLayout* grid, int row, int column, const char* name, const QString& label,
                       const QString& hint)
{
    // The list is made without a parent; adding it to the grid gives it the grid's widget as
    // parent.
    auto* list = new QComboBox;
    list->setObjectName(QString::fromLatin1(name));
    list->setEditable(true);
    // Typed text selects or names a source column but is never added to the items.
    list->setInsertPolicy(QComboBox::NoInsert);
    list->setToolTip(hint);
    list->setMinimumWidth(180);
    auto* caption = new QLabel(label);
    // With the label as the list's buddy, a mnemonic in the label's text moves focus to the list.
    caption->setBuddy(list);
    // Each mapping takes two grid columns, the label in column and the list in column + 1, so
    // calls at columns 0 and 2 lay two pairs side by side.
    grid->addWidget(caption, row, column);
    grid->addWidget(list, row, column + 1);
    return list;
}

} // namespace

void TImportWizard::createControls()
{
    setObjectName(QStringLiteral("ImportWizard"));
    setWindowTitle(QStringLiteral("Import wizard"));
    // Keeps the wizard above the program's other windows while the user works through the tabs.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    resize(651, 596);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    PageControl = new QTabWidget;
    PageControl->setObjectName(QStringLiteral("PageControl"));
    InputTab = createInputTab();
    // OptionsTab holds the customer fields tab; the member names and the tab captions do not match
    // one to one.
    OptionsTab = createCustomerTab();
    AssignFieldsTab = createPartsTab();
    PageControl->addTab(InputTab, QStringLiteral("Input source"));
    PageControl->addTab(OptionsTab, QStringLiteral("Customer fields"));
    PageControl->addTab(AssignFieldsTab, QStringLiteral("Parts, materials and labor fields"));
    // The wizard opens on its third tab, not the first added.
    PageControl->setCurrentWidget(AssignFieldsTab);
    // A stretch factor of 1 gives the tab widget all spare height, so the Help row and the status
    // bar keep their own heights when the window grows.
    layout->addWidget(PageControl, 1);

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(8, 0, 8, 0);
    Help = new QPushButton(QStringLiteral("Help"));
    Help->setObjectName(QStringLiteral("Help"));
    Help->setFixedSize(75, 25);
    bottom->addWidget(Help);
    // The stretch after the button keeps Help at the left edge of the row.
    bottom->addStretch();
    layout->addLayout(bottom);

    StatusBar = new QStatusBar;
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    // Two framed panels, set to fixed widths of 250 and 50 pixels after the loop.
    for (int i = 0; i < 2; ++i) {
        StatusPanels[i] = new QLabel;
        StatusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        StatusPanels[i]->setFrameShape(QFrame::Panel);
        StatusPanels[i]->setFrameShadow(QFrame::Sunken);
        StatusBar->addWidget(StatusPanels[i]);
    }
    StatusPanels[0]->setFixedWidth(250);
    StatusPanels[1]->setFixedWidth(50);
    layout->addWidget(StatusBar);

    // Every handler in this file is connected through widgets::guarded, except the radio group's
    // own click hook.
    connect(Help, &QPushButton::clicked, this, widgets::guarded([this] { HelpClick(); }));
}

QWidget* TImportWizard::createInputTab()
{
    // The tab has no layout: every child is placed by absolute coordinates, and the tab's own size
    // does not move them.
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("InputTab"));

    DestTableSelection = new widgets::RadioGroup(QStringLiteral("Type selection"), tab);
    DestTableSelection->setObjectName(QStringLiteral("DestTableSelection"));
    DestTableSelection->setItems({QStringLiteral("Select one of the following:"), QStringLiteral("Customers"),
                                  QStringLiteral("Parts, material or labor items")});
    // The static cast relies on the group's layout being a QBoxLayout. Turning it left-to-right
    // puts the three items in one row across the 620-pixel box.
    static_cast<QBoxLayout*>(DestTableSelection->layout())->setDirection(QBoxLayout::LeftToRight);
    DestTableSelection->setGeometry(8, 4, 620, 52);

    Type = new widgets::RadioGroup(QStringLiteral("Type"), tab);
    Type->setObjectName(QStringLiteral("Type"));
    Type->setItems({QStringLiteral("Tab delimited"), QStringLiteral("Comma delimited")});
    Type->arrangeInColumns(1); // tight rows: the two fit above the file name without overlapping
    // The height is 68 pixels or the group's size hint, whichever is larger. With a hint of 60 the
    // box runs from 60 to 128, still clear of the file name box at 136.
    Type->setGeometry(8, 60, 150, std::max(68, Type->sizeHint().height()));

    // The three buttons share the row at y 66: Open Source spans 172 to 272, Do import 348 to 448,
    // and Add assemblies 460 to 570. The check box sits under Open Source at y 100.
    OpenSource = button(tab, "OpenSource", QStringLiteral("Open Source"), {172, 66, 100, 25},
                        QStringLiteral("Open text file"));
    IncludeBlankFields = new QCheckBox(QStringLiteral("Include blank fields"), tab);
    IncludeBlankFields->setObjectName(QStringLiteral("IncludeBlankFields"));
    IncludeBlankFields->setGeometry(172, 100, 160, 20);
    DoImport = button(tab, "DoImport", QStringLiteral("Do import"), {348, 66, 100, 25},
                      QStringLiteral("Click to import selected file"));
    AddAssys =
        button(tab, "AddAssys", QStringLiteral("Add assemblies"), {460, 66, 110, 25},
               QStringLiteral("Click only after all your parts, materials and labor files are imported."));

    InputFile = new QLineEdit(tab);
    InputFile->setObjectName(QStringLiteral("InputFile"));
    // The user cannot edit the path; the field only shows the file the code puts in it.
    InputFile->setReadOnly(true);
    InputFile->setGeometry(8, 136, 620, 21);

    Navigator = new QWidget(tab);
    Navigator->setObjectName(QStringLiteral("Navigator"));
    // Its width of 112 is exactly four 28-pixel buttons with no margins or spacing.
    Navigator->setGeometry(8, 162, 112, 24);
    auto* navigation = new QHBoxLayout(Navigator);
    navigation->setContentsMargins(0, 0, 0, 0);
    navigation->setSpacing(0);
    // The second member of each pair gives the button's object name and its tooltip, for example
    // "Next" becomes "Next record". The texts array runs in the same order.
    const std::pair<Qt::ArrowType, const char*> arrows[] = {
        {Qt::UpArrow, "First"}, {Qt::LeftArrow, "Prior"}, {Qt::RightArrow, "Next"}, {Qt::DownArrow, "Last"}};
    const QString texts[] = {QStringLiteral("|<"), QStringLiteral("<"), QStringLiteral(">"),
                             QStringLiteral(">|")};
    // The index passed to navigate follows the arrays: 0 First, 1 Prior, 2 Next, 3 Last. The
    // lambda captures i by value, so each button keeps its own index.
    for (int i = 0; i < 4; ++i) {
        auto* b = new QToolButton(Navigator);
        b->setObjectName(QString::fromLatin1(arrows[i].second));
        b->setText(texts[i]);
        b->setToolTip(QString::fromLatin1(arrows[i].second) + QStringLiteral(" record"));
        b->setFixedSize(28, 24);
        navigation->addWidget(b);
        NavigatorButtons[static_cast<size_t>(i)] = b;
        connect(b, &QToolButton::clicked, this, widgets::guarded([this, i] { navigate(i); }));
    }

    dBaseGrid = new QTableView(tab);
    dBaseGrid->setObjectName(QStringLiteral("dBaseGrid"));
    dBaseGrid->setGeometry(8, 190, 620, 310);
    // The grid is read-only and selects one whole row at a time, with 18-pixel rows.
    dBaseGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dBaseGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    dBaseGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    dBaseGrid->verticalHeader()->setDefaultSectionSize(18);
    dBaseGrid->setModel(model_);
    // The selection model is created by setModel, so this connection must come after it. Each
    // change of current row lets updateNavigator bring the record buttons into step.
    connect(dBaseGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            widgets::guarded([this] { updateNavigator(); }));

    // The radio group takes its handler through its own setOnClick hook rather than a signal
    // connection.
    DestTableSelection->setOnClick([this] { DestTableSelectionClick(); });
    connect(OpenSource, &QPushButton::clicked, this, widgets::guarded([this] { OpenSourceClick(); }));
    connect(DoImport, &QPushButton::clicked, this, widgets::guarded([this] { DoImportClick(); }));
    connect(AddAssys, &QPushButton::clicked, this, widgets::guarded([this] { AddAssysClick(); }));
    return tab;
}

QWidget* TImportWizard::createCustomerTab()
{
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("OptionsTab"));
    CustomerNamePanel = new QGroupBox(QStringLiteral("Source customer field names"), tab);
    CustomerNamePanel->setObjectName(QStringLiteral("CustomerNamePanel"));
    CustomerNamePanel->setGeometry(8, 8, 620, 250);
    // Two label/list pairs share each row. Column 0/1 holds rows 0 to 5, and column 2/3 holds rows
    // 0 to 4.
    auto* grid = new QGridLayout(CustomerNamePanel);
    grid->setHorizontalSpacing(8);
    CustomerName = mappingList(grid, 0, 0, "CustomerName", QStringLiteral("Customer name"),
                               QStringLiteral("Select source customer name field from list."));
    ContactName = mappingList(grid, 1, 0, "ContactName", QStringLiteral("Contact name"),
                              QStringLiteral("Select source contact name field from list."));
    ContactPhone = mappingList(grid, 2, 0, "ContactPhone", QStringLiteral("Contact phone"),
                               QStringLiteral("Select source customer phone field from list."));
    // The e-mail list is the only one given an empty hint, so it shows no tooltip.
    ContactEmail = mappingList(grid, 3, 0, "ContactEmail", QStringLiteral("Contact E-mail"), QString());
    Addr1 = mappingList(grid, 4, 0, "Addr1", QStringLiteral("Address line 1"),
                        QStringLiteral("Select source customer first address field from list."));
    Addr2 = mappingList(grid, 5, 0, "Addr2", QStringLiteral("Address line 2"),
                        QStringLiteral("Select source customer second address field from list."));
    City = mappingList(grid, 0, 2, "City", QStringLiteral("City"),
                       QStringLiteral("Select source customer city field from list."));
    State = mappingList(grid, 1, 2, "State", QStringLiteral("State / Province"),
                        QStringLiteral("Select source customer state field from list."));
    Zip5 = mappingList(grid, 2, 2, "Zip5", QStringLiteral("Postal / zip code"),
                       QStringLiteral("Select source contact zip / postal code field from list."));
    // The caption "-" goes in row 3, column 2, directly below the postal code pair. The 4-digit
    // part therefore reads as the continuation of the 5-digit code.
    Zip4 = mappingList(grid, 3, 2, "Zip4", QStringLiteral("-"),
                       QStringLiteral("Select source 4 digit zip code field from list."));
    // Finds Zip4's caption in the cell where mappingList placed it. If the Zip4 call moves to
    // another row or column, this lookup must move with it, or it reads another widget or an empty
    // cell.
    Label18 = qobject_cast<QLabel*>(grid->itemAtPosition(3, 2)->widget());
    Label18->setObjectName(QStringLiteral("Label18"));
    QFont bold = Label18->font();
    bold.setBold(true);
    Label18->setFont(bold);
    // The bold dash is right-aligned so it sits against the zip lists between the two parts.
    Label18->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Country = mappingList(grid, 4, 2, "Country", QStringLiteral("Country"),
                          QStringLiteral("Select source customer country field from list."));
    CombineZip = new QCheckBox(QStringLiteral("Source zip is two fields 5+4"));
    CombineZip->setObjectName(QStringLiteral("CombineZip"));
    // The check box goes under the right-hand lists, in the row left free because that column has
    // only five pairs.
    grid->addWidget(CombineZip, 5, 3);
    // The stretch row below the last pair keeps the rows packed at the top of the panel.
    grid->setRowStretch(6, 1);
    // Toggled fires whether the box is changed by the user or by code, so CombineZipClick also
    // runs on programmatic changes.
    connect(CombineZip, &QCheckBox::toggled, this, widgets::guarded([this] { CombineZipClick(); }));
    return tab;
}

QWidget* TImportWizard::createPartsTab()
{
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("AssignFieldsTab"));
    PLFieldsPanel = new QGroupBox(QStringLiteral("Source part and labor field names"), tab);
    PLFieldsPanel->setObjectName(QStringLiteral("PLFieldsPanel"));
    // One column of seven label/list pairs in a 400-pixel panel, rows 0 to 6, with row 7 stretched
    // so they stay at the top.
    PLFieldsPanel->setGeometry(8, 8, 400, 250);
    auto* grid = new QGridLayout(PLFieldsPanel);
    CodeField = mappingList(grid, 0, 0, "CodeField", QStringLiteral("Code"),
                            QStringLiteral("Select source code field from list."));
    DescField = mappingList(grid, 1, 0, "DescField", QStringLiteral("Description"),
                            QStringLiteral("Select source description field from list."));
    CostBasisField = mappingList(grid, 2, 0, "CostBasisField", QStringLiteral("Input cost basis"),
                                 QStringLiteral("Select source cost basis field from list."));
    MaterialUnitPriceField =
        mappingList(grid, 3, 0, "MaterialUnitPriceField", QStringLiteral("Material unit price"),
                    QStringLiteral("Select source parts / material unit price field from list."));
    OtherRateField =
        mappingList(grid, 4, 0, "OtherRateField", QStringLiteral("Other material price"),
                    QStringLiteral("Select another source parts / material unit price field from list."));
    LaborHourValueField = mappingList(grid, 5, 0, "LaborHourValueField", QStringLiteral("Labor hour value"),
                                      QStringLiteral("Select source labor hours value field from list."));
    LaborRateField = mappingList(grid, 6, 0, "LaborRateField", QStringLiteral("Labor rate"),
                                 QStringLiteral("Select source labor rate field from list."));
    grid->setRowStretch(7, 1);
    return tab;
}

} // namespace costrel::exchange
