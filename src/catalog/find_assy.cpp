/*
 * A non-modal, stay-on-top dialog that finds assemblies matching a phrase and narrows the assembly
 * lists of both catalog pages to the ids found. ShowDialog resets the assembly Display groups and
 * sets FindWindowOpen; FindClick may then run any number of times; ExitClick, also reached through
 * Esc or a window close, removes the filter and restores the captions, the item Display groups and
 * AssemblyFindActive. The filter-following checkbox is kept checked and hidden, so a find switches
 * the item Display groups to assembly mode and closing switches them back.
 */
#include "catalog/find_assy.h"

#include "catalog/assembly_find.h"
#include "catalog/catalog_views.h"
#include "data/estimate_data.h"
#include "data/view_filter.h"
#include "platform/widgets/buttonless_title.h"
#include "platform/widgets/failure_guard.h"
#include "platform/widgets/radio_group.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>

namespace costrel::catalog {

TFindAssy::TFindAssy(data::MainState& state, data::TEstimateData& data, CatalogViews& views,
                     QWidget* mainWindow, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), state_(state), data_(data), views_(views),
      mainWindow_(mainWindow)
{
    setObjectName(QStringLiteral("TFindAssy"));
    setWindowTitle(QStringLiteral("Find an Assembly"));
    // Fixed 281x125 window; the children below are placed at absolute positions within it.
    setFixedSize(281, 125);
    setModal(false);
    SearchText = new QLineEdit(this);
    SearchText->setObjectName(QStringLiteral("SearchText"));
    SearchText->setGeometry(10, 12, 261, 24);
    EnableFilters =
        new QCheckBox(QStringLiteral("Display only related part, material and labor items"), this);
    EnableFilters->setObjectName(QStringLiteral("EnableFilters"));
    EnableFilters->setGeometry(10, 40, 261, 20);
    Find = new QPushButton(QStringLiteral("Find"), this);
    Find->setObjectName(QStringLiteral("Find"));
    Find->setGeometry(60, 64, 75, 27);
    Exit = new QPushButton(QStringLiteral("Close"), this);
    Exit->setObjectName(QStringLiteral("Exit"));
    Exit->setGeometry(146, 64, 75, 27);
    StatusBar = new QLabel(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setGeometry(0, 101, 281, 24);
    StatusBar->setFrameShape(QFrame::Panel);
    StatusBar->setFrameShadow(QFrame::Sunken);
    // With autoDefault off, Enter in the search box is not also passed on to a default button, so
    // Find runs once.
    for (QPushButton* button : {Find, Exit})
        button->setAutoDefault(false);
    connect(SearchText, &QLineEdit::returnPressed, this, widgets::guarded(this, &TFindAssy::FindClick));
    connect(Find, &QPushButton::clicked, this, widgets::guarded(this, &TFindAssy::FindClick));
    connect(Exit, &QPushButton::clicked, this, widgets::guarded(this, &TFindAssy::ExitClick));
    connect(EnableFilters, &QCheckBox::clicked, this, widgets::guarded(this, &TFindAssy::EnableFiltersClick));
    // FormCreate: the box is checked while the window is closed, so its handler does nothing.
    EnableFilters->setChecked(true);
    // As the constructor leaves it, the box stays checked, disabled and hidden, so the isChecked
    // tests below hold.
    EnableFilters->setEnabled(false);
    EnableFilters->hide();
    FindWindowOpen = false;
    // No border icons: "Close" closes it.
    widgets::UseButtonlessTitleBar(*this);
}

void TFindAssy::setItemDisplays(int item)
{
    for (widgets::RadioGroup* group :
         {views_.controls().PartsSelection, views_.controls().LaborItemSelection})
        if (group)
            group->setItemIndex(item);
}

void TFindAssy::ShowDialog()
{
    if (mainWindow_) {
        const QRect main = mainWindow_->frameGeometry();
        // Places the window at the main window's bottom right: a 1024x768 frame at 0,0 puts it at
        // 735,609.
        move(main.left() + main.width() - 289, main.top() + main.height() - 159);
    }
    StatusBar->clear();
    // Each find starts from the full assembly Display, item 0.
    for (widgets::RadioGroup* group : {views_.controls().AssySelection1, views_.controls().AssySelection2})
        if (group)
            group->setItemIndex(0);
    FindWindowOpen = true;
    show();
    raise();
}

void TFindAssy::FindClick()
{
    const QString phrase = SearchText->text().trimmed();
    // Fewer than 2 characters after trimming does nothing, the status text included.
    if (phrase.size() < 2)
        return;
    // The vendor filter groups go back to item 0.
    for (widgets::RadioGroup* group :
         {views_.controls().VendorFilterPanel1, views_.controls().VendorFilterPanel2})
        if (group)
            group->setItemIndex(0);
    // AssyTable2 is refreshed so the search covers the records as they are now.
    if (data_.AssyTable2.isOpen())
        data_.AssyTable2.refresh();
    const std::vector<data::RecordId> found = FindAssemblies(data_.AssyTable2, phrase);
    if (found.empty()) {
        StatusBar->setText(QStringLiteral("No assembly matches found "));
        // With no match the full live list returns; AssemblyFindActive is not changed here.
        views_.ApplyAssemblyFilter(data::LiveRecordsFilter);
        return;
    }
    views_.AssemblyFindActive = true;
    StatusBar->setText(QString::number(found.size()) + QStringLiteral(" assemblies found "));
    CatalogViews::setCaption(views_.controls().AssyPanel, QStringLiteral("Assembly items matching find"));
    CatalogViews::setCaption(views_.controls().AssyPanel2, QStringLiteral("Assembly items matching find"));
    // ApplyAssemblyFilter acts only while a catalog page is shown, so on another page only the
    // captions and status change.
    views_.ApplyAssemblyFilter(data::ViewFilter(QStringLiteral("ASSYID"), found));
    if (EnableFilters->isChecked())
        setItemDisplays(1);
}

void TFindAssy::ExitClick()
{
    if (data_.AssyTable.isOpen()) {
        // Filtering is switched off under BusyGuard; ApplyAssemblyFilter below then puts the
        // live-records filter back.
        const QScopedValueRollback busy(state_.BusyGuard, true);
        data_.AssyTable.setFiltered(false);
        data_.AssyTable.refresh();
    }
    CatalogViews::setCaption(views_.controls().AssyPanel, QStringLiteral("All assemblies"));
    CatalogViews::setCaption(views_.controls().AssyPanel2, QStringLiteral("All assemblies"));
    FindWindowOpen = false;
    if (EnableFilters->isChecked())
        setItemDisplays(0);
    views_.AssemblyFindActive = false;
    views_.ApplyAssemblyFilter(data::LiveRecordsFilter);
    // The base reject is called, not this class's own, so ExitClick is not entered again.
    QDialog::reject();
}

// Esc and a close from the window manager leave as "Close" does, with the full list back.
void TFindAssy::reject()
{
    // Where the full list cannot be put back, the reason is shown and the window closes all the same.
    if (!FindWindowOpen || !widgets::runShowingFailure([this] { ExitClick(); }))
        QDialog::reject();
}

void TFindAssy::EnableFiltersClick()
{
    // The checkbox acts only while the window is open.
    if (FindWindowOpen)
        setItemDisplays(EnableFilters->isChecked() ? 1 : 0);
}

} // namespace costrel::catalog
