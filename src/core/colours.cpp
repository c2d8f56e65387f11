// Colours of the grids and edit boxes, and the help level's hints.
#include "core/colours.h"

#include "core/grid_painting.h"
#include "core/main_screen.h"
#include "data/program_options.h"
#include "platform/widgets/db_edit.h"
#include "platform/widgets/db_grid.h"
#include "platform/widgets/radio_group.h"

#include <QHeaderView>
#include <QTabWidget>
#include <QTableView>

namespace costrel::core {

// Reads a stored colour number as 0x00BBGGRR: the low byte is red and the third byte is blue. For
// example, 255 gives (255, 0, 0), 65280 gives (0, 255, 0) and 16711680 gives (0, 0, 255). NaN,
// negative numbers, numbers above 0xFFFFFF and numbers with a fraction give an invalid QColor,
// which callers take as "no colour".
QColor ColorFromStoredValue(double value)
{
    // The negated form !(value >= 0) is needed so NaN is rejected too, because every comparison
    // with NaN is false.
    if (!(value >= 0) || value > 0xFFFFFF || value != static_cast<double>(static_cast<qint64>(value)))
        return {};
    const auto bgr = static_cast<quint32>(value);
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

// A CBACK1 of 0 means the colours were never set, so the defaults of GridColorSet come back whole.
// Because of this, black (0) cannot be kept as the edit colour. Otherwise each stored value
// replaces its default only when it reads as a valid colour, so one bad number leaves just that
// colour at its default.
GridColorSet ColorsFromOptions(const data::ProgramOptions& options)
{
    GridColorSet colors;
    if (options.CBACK1 == 0)
        return colors;
    auto take = [](QColor& target, double stored) {
        QColor color = ColorFromStoredValue(stored);
        if (color.isValid())
            target = color;
    };
    take(colors.Estimate1, options.CEST1);
    take(colors.Estimate2, options.CEST2);
    take(colors.Parts1, options.CPARTS1);
    take(colors.Parts2, options.CPARTS2);
    take(colors.Assy1, options.CASSY1);
    take(colors.Assy2, options.CASSY2);
    take(colors.Labor1, options.CLABOR1);
    take(colors.Labor2, options.CLABOR2);
    take(colors.Other1, options.COTHER1);
    take(colors.Other2, options.COTHER2);
    take(colors.Bids1, options.CBID1);
    take(colors.Bids2, options.CBID2);
    take(colors.Edit, options.CBACK1);
    return colors;
}

namespace {

// Only the Base role is changed, which is the background that views and edit boxes fill behind
// their text. The rest of the widget's palette is kept, and a null widget is skipped.
void paintBase(QWidget* widget, const QColor& color)
{
    if (!widget)
        return;
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, color);
    widget->setPalette(palette);
}

// Controls painted with the edit colour, by name; those the window does not have yet are skipped.
const char* const EditColourControls[] = {
    "CompanyGrid", "ProjectGrid", "LaborRateGrid", "CustomerGrid2", "ProjectGrid2",  "DBGrid3",
    "CustName",    "DBEdit23",    "DBMemo1",       "DBMemo2",       "DBEdit15",      "DBEdit43",
    "DBEdit45",    "DBEdit16",    "DBEdit18",      "DBEdit19",      "DBEdit17",      "DBEdit20",
    "DBEdit44",    "DBEdit21",    "DBEdit22",      "DBEdit11",      "DriveComboBox", "DirectoryListBox",
    "FileListBox", "PartCode",    "LaborCode"};

// The data edits painted with the edit colour by the field they show: the customer's two addresses
// on the Customers tab and the bid's texts on the Bid document tab. The other edits of those tabs keep
// their own colour.
const char* const CustomerEditFields[] = {"NAME",     "CONTACT1", "PHONE1",  "ADDR1", "ADDR2",  "CITY",
                                          "STATE",    "POSTAL",   "COUNTRY", "FAX",   "EMAIL1", "CONTACT2",
                                          "PHONE2",   "ADDR3",    "ADDR4",   "CITY2", "STATE2", "POSTAL2",
                                          "COUNTRY2", "FAX2",     "EMAIL2"};
const char* const BidDocumentEditFields[] = {"TEXT1", "TEXT2", "TEXT3", "TEXT4", "TEXT5", "TEXT6",
                                             "TEXT7", "DESC",  "SIG1",  "SIG2",  "TITLE"};

// Compares without case, so a field linked as "name" still matches "NAME". The list is searched in
// order, and the first match ends the search.
template <size_t N> bool listed(const char* const (&fields)[N], const QString& field)
{
    for (const char* name : fields)
        if (field.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The controls whose hints the help level switches.
const char* const HintedControls[] = {"TabControl",
                                      "AdjustColumns",
                                      "Tutorial",
                                      "Help",
                                      "AllHelp",
                                      "CustomerNavigator",
                                      "CustomerDelete",
                                      "LocateCustName",
                                      "ImportCustomers",
                                      "MarkAllActive",
                                      "MarkAllInactive",
                                      "Copy",
                                      "CustName",
                                      "ClearCust",
                                      "QuickTotal",
                                      "TotalAmt",
                                      "TotalWeight",
                                      "EstimateGrid",
                                      "PrintEstimate",
                                      "PrintWorkOrder",
                                      "EditNames",
                                      "DefineEstimateFields",
                                      "CompanyGrid",
                                      "ProjectGrid",
                                      "EstimateNavigator",
                                      "EstimateItemDelete",
                                      "UpdateEstimate",
                                      "DupEstItem",
                                      "EstimateSortBy",
                                      "CloneAProject",
                                      "AddProject",
                                      "RemoveProject",
                                      "PartsGrid",
                                      "MovePartsRecord",
                                      "VendorFilterPanel1",
                                      "AssyGrid1",
                                      "TypeSelection",
                                      "PartsNavigator",
                                      "DeletePart",
                                      "DupPart",
                                      "AddAllParts",
                                      "PartsSelection",
                                      "PartsSortBy",
                                      "RemovePartFromThisAssy",
                                      "AddPartToAssy",
                                      "ChangeCostBasis",
                                      "CostBasis",
                                      "AssyNavigator1",
                                      "DeleteAssy1",
                                      "ChangePartsVendor",
                                      "AssySelection1",
                                      "VendorText1",
                                      "PartCode",
                                      "EditPartInAssy",
                                      "DupAssy",
                                      "LookUpPart",
                                      "ClearPartsFilter",
                                      "CallFind1",
                                      "MoveLaborRecord",
                                      "RateNavigator",
                                      "DeleteRate",
                                      "LaborItemGrid",
                                      "LaborRateGrid",
                                      "AssyGrid2",
                                      "LaborItemSelection",
                                      "LaborNavigator",
                                      "DeleteLaborItem",
                                      "AssyNavigator2",
                                      "DeleteAssy2",
                                      "VendorFilterPanel2",
                                      "ChangeLaborVendor",
                                      "AssySelection2",
                                      "VendorText2",
                                      "LaborCode",
                                      "EditLaborInAssy",
                                      "DupAssy2",
                                      "LookUpLabor",
                                      "ClearLaborFilter",
                                      "CallFind2",
                                      "OtherGrid",
                                      "DupOtherItem",
                                      "BidGrid",
                                      "OtherNavigator",
                                      "DeleteOtherItem",
                                      "SetGeneralDetails",
                                      "SetMarkupType",
                                      "SetTaxDetails",
                                      "BidNavigator",
                                      "DeleteBid",
                                      "AddOtherToBid",
                                      "RemoveOtherFromBid",
                                      "AddEstimateToBid",
                                      "RemoveEstimateFromBid",
                                      "CustomerGrid2",
                                      "ProjectGrid2",
                                      "EstimateSelection",
                                      "CallPrintPreviewBidSummary",
                                      "OtherType",
                                      "SetType",
                                      "DatePicker",
                                      "DBEdit42",
                                      "DBEdit23",
                                      "DBEdit24",
                                      "DBEdit25",
                                      "DBEdit26",
                                      "DBEdit27",
                                      "DBEdit28",
                                      "DBEdit29",
                                      "DBMemo2",
                                      "DBMemo1",
                                      "DBEdit31",
                                      "DBEdit32",
                                      "DBEdit33",
                                      "PasteClipboard",
                                      "ResetDefaultText",
                                      "PutTotalsInDesc",
                                      "PutEstimateSummaryInDesc",
                                      "AddText",
                                      "LineItemsSelection",
                                      "DirectoryListBox",
                                      "FileListBox",
                                      "BackupAll",
                                      "Restore",
                                      "EmptyDatabase",
                                      "RemoveFile",
                                      "SetupCW",
                                      "DriveComboBox",
                                      "DataBaseManagement",
                                      "CallImportWizard",
                                      "ReIndexDb",
                                      "CallImportQBItems"};

// Qt has no per-control switch for hints: a hidden hint is kept in a property and given back.
const char* const HiddenHint = "costrelHiddenHint";

// Hiding moves the tool tip into the HiddenHint property, even an empty one, since a QString
// variant is valid. Because a second hide finds the property already set, it cannot overwrite the
// kept hint with the empty tip. Showing puts the kept hint back and clears the property, so the
// next hide stores a fresh copy.
void showHint(QWidget* widget, bool show)
{
    if (!widget)
        return;
    if (show) {
        QVariant kept = widget->property(HiddenHint);
        if (kept.isValid()) {
            widget->setToolTip(kept.toString());
            widget->setProperty(HiddenHint, QVariant());
        }
    } else if (!widget->property(HiddenHint).isValid()) {
        widget->setProperty(HiddenHint, widget->toolTip());
        widget->setToolTip(QString());
    }
}

// While a hint is hidden, the new text is only kept, so it appears when hints are shown again.
// Otherwise it becomes the tool tip at once.
void setHint(QWidget* widget, const QString& hint)
{
    if (!widget)
        return;
    if (widget->property(HiddenHint).isValid())
        widget->setProperty(HiddenHint, hint);
    else
        widget->setToolTip(hint);
}

} // namespace

// Without a ColorSamples source, every grid falls back to the GridColorSet defaults. Only the
// first colour of each pair is painted here, and AssyGrid2 also uses Assy1. The grids in the
// update list, Customers and BidDocument are used without null checks, so they must exist before
// this is called.
void TMainScreen::ApplyColorSettings()
{
    GridColors = ColorSamples ? ColorSamples() : GridColorSet{};
    paintBase(EstimateGrid, GridColors.Estimate1);
    paintBase(PartsGrid, GridColors.Parts1);
    paintBase(AssyGrid1, GridColors.Assy1);
    paintBase(AssyGrid2, GridColors.Assy1);
    paintBase(LaborItemGrid, GridColors.Labor1);
    paintBase(OtherGrid, GridColors.Other1);
    paintBase(BidGrid, GridColors.Bids1);
    for (const char* name : EditColourControls)
        paintBase(findChild<QWidget*>(QString::fromLatin1(name)), GridColors.Edit);
    // Customer and bid-document edits are chosen by the field they show, not by name, so only
    // those listed get the edit colour and the other edits on those tabs keep their own.
    for (widgets::DBEdit* edit : Customers->findChildren<widgets::DBEdit*>())
        if (listed(CustomerEditFields, edit->link().dataField()))
            paintBase(edit, GridColors.Edit);
    for (widgets::DBEdit* edit : BidDocument->findChildren<widgets::DBEdit*>())
        if (listed(BidDocumentEditFields, edit->link().dataField()))
            paintBase(edit, GridColors.Edit);
    // Repaints the grids so the new Base colours show at once rather than at the next paint.
    for (QWidget* grid : std::initializer_list<QWidget*>{EstimateGrid, PartsGrid, AssyGrid1, AssyGrid2,
                                                         LaborItemGrid, OtherGrid, BidGrid})
        grid->update();
}

// Only help level 2 on ProjectGrid or PartsGrid turns on alwaysShowEditor. For example, level 2
// with "EstimateGrid", or level 1 with "PartsGrid", keeps the default options.
GridOptions GridOptionsFor(const QString& gridName, int helpLevel)
{
    GridOptions options;
    options.alwaysShowEditor = helpLevel == 2 && (gridName == QLatin1String("ProjectGrid") ||
                                                  gridName == QLatin1String("PartsGrid"));
    return options;
}

// Levels outside 0 to 2 change nothing. Level 0 shows the long selection hints, level 1 the short
// ones, and level 2 hides every hint and keeps the editor open on the project and parts grids.
void TMainScreen::ApplyHelpLevel()
{
    const int level = State.HelpLevel;
    if (level < 0 || level > 2)
        return;
    const bool show = level != 2;
    // The whole option set of the four grids is replaced.
    for (const char* name : {"EstimateGrid", "ProjectGrid", "PartsGrid", "LaborItemGrid"}) {
        auto* grid = findChild<QTableView*>(QString::fromLatin1(name));
        if (!grid)
            continue;
        const GridOptions options = GridOptionsFor(QString::fromLatin1(name), level);
        // CurrentChanged starts editing as soon as the current cell moves. Only that flag is
        // switched, so the grid's other edit triggers are kept.
        QAbstractItemView::EditTriggers triggers = grid->editTriggers();
        triggers.setFlag(QAbstractItemView::CurrentChanged, options.alwaysShowEditor);
        grid->setEditTriggers(triggers);
        // Each pass also forces the header, grid lines and Tab-key movement back on, so options
        // changed elsewhere on these four grids are overwritten.
        grid->horizontalHeader()->setSectionResizeMode(options.columnResizing ? QHeaderView::Interactive
                                                                              : QHeaderView::Fixed);
        grid->horizontalHeader()->setVisible(true);
        grid->setShowGrid(true);
        grid->setTabKeyNavigation(true);
    }
    // TabControl is taken from its member instead of being searched for by name. Names not found
    // give null, which showHint skips.
    for (const char* name : HintedControls)
        showHint(QString::fromLatin1(name) == QLatin1String("TabControl")
                     ? TabControl
                     : findChild<QWidget*>(QString::fromLatin1(name)),
                 show);
    // The tab sheets' hints are the tabs' tool tips.
    static const QStringList tabHints{"Customer details",         "Estimate details",
                                      "Parts and materials list", "Labor items list",
                                      "Add markup, tax, etc.",    "Make formal customer estimate document",
                                      "My company information",   "Setup, backups and other misc. functions"};
    // Tabs past the eighth get an empty tool tip, since QStringList::value returns an empty string
    // for an index out of range.
    for (int i = 0; i < TabControl->count(); ++i)
        TabControl->setTabToolTip(i, show ? tabHints.value(i) : QString());
    // At level 2 the three selection hints are not rewritten, so they keep the texts kept when
    // they were hidden.
    if (!show)
        return;
    auto* parts = findChild<QWidget*>(QStringLiteral("PartsSelection"));
    auto* labor = findChild<QWidget*>(QStringLiteral("LaborItemSelection"));
    auto* estimates = findChild<QWidget*>(QStringLiteral("EstimateSelection"));
    // Level 1 sets a one-line hint on each of the three selection groups, and level 0 reaches the
    // else branch with the two-paragraph texts.
    if (level == 1) {
        setHint(parts, "Change how parts and materials are displayed");
        setHint(labor, "Change how labor items are displayed");
        setHint(estimates, "Change how Other items and estimates are displayed");
    } else {
        setHint(parts,
                "Select All to display complete part / materials list or to add part / material items "
                "to an assembly.\n\nSelect Assembly to display just the parts in a particular assembly "
                "or to edit an assembly.");
        setHint(labor,
                "Select All to display complete labor item list or to add labor items to an assembly."
                "\n\nSelect Assembly to display just the labor items in a particular assembly or to edit "
                "an assembly.");
        setHint(estimates,
                "Select Show all to display complete Other items and estimates list or to add Other "
                "items and estimates to a bid.\n\nSelect Restrict to selected bid to display just "
                "Other items and estimates in a particular bid or to remove Other items and "
                "estimates from a bid.");
    }
}

} // namespace costrel::core
