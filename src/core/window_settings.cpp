/*
 * Reads and writes the main window's layout (its size and corner, grid column widths, the notes
 * and bid format window bounds, the sort choices and the last setup tab) as integers under
 * SettingsKey of a settings store. Both store-level functions work inside one Batch of the store.
 * Loading only reads, falling back to defaults for each value. Saving writes its values and
 * commits once at the end, and does nothing while the key is absent. The screen-level overloads
 * open the store themselves, and the loading one first warns of over-long lines skipped in the
 * settings and alias files.
 */
#include "core/window_settings.h"

#include "core/main_screen.h"
#include "data/main_state.h"
#include "platform/os/alias_store.h"
#include "platform/os/exception_text.h"
#include "platform/os/settings_store.h"
#include "platform/widgets/db_grid.h"
#include "platform/widgets/message_box.h"
#include "platform/widgets/radio_group.h"
#include "platform/widgets/screen_fit.h"
#include "platform/widgets/told_once.h"

#include <QTableView>
#include <QWidget>

namespace costrel::core {

namespace {

using Grid = MainWindowControls::Grid;

// Value names with their grid column and default width, in the order they are read and written.
struct ColumnValue {
    // The value's name under SettingsKey.
    const char* name;
    int column;
    // Width used when the store has no value of this name.
    int fallback;
};

const ColumnValue partsColumns[] = {{"PC0", 0, 66},  {"PC6", 1, 31}, {"PC1", 2, 70}, {"PC7", 3, 43},
                                    {"PC2", 4, 185}, {"PC3", 5, 55}, {"PC4", 6, 60}, {"PC5", 7, 60}};
const ColumnValue laborColumns[] = {{"LC0", 0, 66},  {"LC5", 1, 31}, {"LC1", 2, 60},
                                    {"LC2", 3, 289}, {"LC3", 4, 45}, {"LC4", 5, 60}};
const ColumnValue assy1Columns[] = {{"A1C0", 0, 90}};
const ColumnValue assy2Columns[] = {{"A2C0", 0, 90}};
const ColumnValue rateColumns[] = {{"LRC0", 0, 64}, {"LRC1", 1, 158}};
// The other items' type and detail columns are wide enough for "Commission" and "Materials" in this font.
const ColumnValue otherColumns[] = {
    {"BC0", 0, 70}, {"BC1", 1, 84}, {"BC2", 2, 47}, {"BC3", 3, 75}, {"BC4", 4, 300}};

// Ties a grid slot to its range of ColumnValue entries; load and save walk the same table, so both
// use the same names in the same order.
struct GridValues {
    Grid grid;
    const ColumnValue* begin;
    const ColumnValue* end;
};

// Grids whose widths are taken as stored; the estimate and bid grids are handled apart because of
// hiding and clamping.
const GridValues plainGrids[] = {
    {Grid::PartsGrid, std::begin(partsColumns), std::end(partsColumns)},
    {Grid::LaborItemGrid, std::begin(laborColumns), std::end(laborColumns)},
    {Grid::AssyGrid1, std::begin(assy1Columns), std::end(assy1Columns)},
    {Grid::AssyGrid2, std::begin(assy2Columns), std::end(assy2Columns)},
    {Grid::LaborRateGrid, std::begin(rateColumns), std::end(rateColumns)},
    {Grid::OtherGrid, std::begin(otherColumns), std::end(otherColumns)},
};

// Indexed in step with controls.sortGroups and state.SavedSortChoices, 0 to 3.
const char* const sortNames[] = {"ESB", "PSB", "LSB", "OSB"};

// One default per estimate column, 0 to 16; both loops run over these 17.
constexpr std::array<int, 17> DefaultEstimateColumnWidths{47, 31, 52, 60, 50, 60, 43, 155, 30,
                                                          52, 43, 53, 47, 54, 54, 54, 54};

QString estimateColumnName(int column)
{
    return QStringLiteral("C%1").arg(column);
}

void firstItems(const MainWindowControls& controls)
{
    // Null groups are skipped, so a screen without some sort group still loads.
    for (widgets::RadioGroup* group : controls.sortGroups)
        if (group)
            group->setItemIndex(0);
}

} // namespace

void LoadWindowSettings(data::MainState& state, const MainWindowControls& controls, os::SettingsStore& store)
{
    // The sort groups go to their first item before anything is read, so they start there whether
    // or not the key exists.
    firstItems(controls);
    // Some seventy values read from one reading of the file; nothing is written (no commit).
    os::SettingsStore::Batch oneRead(store);
    // Without the key the controls keep their design layout and the state is left untouched.
    if (!store.keyExists(SettingsKey)) {
        firstItems(controls);
        return;
    }
    // Every value is an integer under SettingsKey, with the caller's fallback when absent.
    auto read = [&](const char* name, int fallback) {
        return store.readInt(SettingsKey, QString::fromLatin1(name), fallback);
    };

    const int top = read("Top", 213);
    const int height = read("Height", 565);
    const int width = read("Width", 842);
    const int left = read("Left", 44);
    if (controls.window) {
        controls.window->resize(width, height);
        // The corner is the frame's, as the shut-down reads it back. A window kept on a larger
        // screen (or one taken away since) comes back whole inside this one when it shows, its
        // frame counted once the window manager has put it around.
        widgets::PlaceFrameOnScreen(*controls.window, QPoint(left, top), widgets::ScreenFit::TitleBar);
        widgets::FitWholeOnScreenWhenFramed(*controls.window);
    }

    QTableView* estimateGrid = controls.grids[Grid::EstimateGrid];
    // A stored width of 0 or less hides its column instead of sizing it; the cache still takes the
    // value read.
    for (int c = 0; c < 17; ++c) {
        const int value = store.readInt(SettingsKey, estimateColumnName(c), DefaultEstimateColumnWidths[c]);
        if (controls.EstimateColumnWidths)
            (*controls.EstimateColumnWidths)[c] = value;
        // A column hidden for a field not in use keeps the read width for when it is shown again.
        if (estimateGrid && value > 0)
            estimateGrid->setColumnWidth(c, value);
        else if (estimateGrid)
            estimateGrid->setColumnHidden(c, true);
    }

    for (const GridValues& grid : plainGrids) {
        QTableView* view = controls.grids[grid.grid];
        for (const ColumnValue* value = grid.begin; value != grid.end; ++value) {
            const int width = read(value->name, value->fallback);
            if (view)
                view->setColumnWidth(value->column, width);
        }
    }

    int description = read("BGC0", 200);
    int date = read("BGC1", 64);
    if (QTableView* bidGrid = controls.grids[Grid::BidGrid]) {
        // The date column is kept at least 70. If the description would leave it no room, the
        // description is cut to 30 less than the room. Example: a grid 400 wide with 350 and 64
        // stored gives a date of 70 and a description of 400 - 70 - 30 = 300.
        if (date < 70)
            date = 70;
        if (description > bidGrid->width() - date)
            description = bidGrid->width() - date - 30;
        bidGrid->setColumnWidth(0, description);
        bidGrid->setColumnWidth(1, date);
    }

    state.NotesWindowBounds = {read("NT", 0), read("NL", 0), read("NW", 400), read("NH", 400)};
    // Sort choices go only to the state here; the groups stay at the first item set above.
    for (int i = 0; i < 4; ++i)
        state.SavedSortChoices[i] = read(sortNames[i], 0);
    state.BidFormatWindowBounds.top = read("BFTOP", 0);
    state.BidFormatWindowBounds.left = read("BFLEFT", 0);
    state.BidFormatWindowBounds.height = read("BFHEIGHT", 650);
    state.BidFormatWindowBounds.width = read("BFWIDTH", 895);
    state.LastSetupTab = read("CWSUI", 8);
}

void SaveWindowSettings(data::MainState& state, const MainWindowControls& controls, os::SettingsStore& store)
{
    // Saving never creates the key; a store without it is left unwritten.
    if (!store.keyExists(SettingsKey))
        return;
    os::SettingsStore::Batch batch(store);
    auto write = [&](const QString& name, int value) { store.writeInt(SettingsKey, name, value); };
    auto writeNamed = [&](const char* name, int value) { write(QString::fromLatin1(name), value); };

    if (QWidget* window = controls.window) {
        // The size is the inside's, the corner the frame's (a window's pos() reads the frame).
        writeNamed("Height", window->height());
        writeNamed("Top", window->y());
        writeNamed("Width", window->width());
        writeNamed("Left", window->x());
    }

    if (QTableView* estimateGrid = controls.grids[Grid::EstimateGrid]) {
        // The widths the user gave, not the wider ones the screen may show codes with.
        auto* dbGrid = qobject_cast<widgets::DBGrid*>(estimateGrid);
        for (int c = 0; c < 17; ++c) {
            // A DBGrid reports its layout width, so a column the screen widened for codes is saved
            // at the user's width; any other view gives its shown width.
            const int width = dbGrid ? dbGrid->layoutColumnWidth(c) : estimateGrid->columnWidth(c);
            if (width > 0) {
                if (controls.EstimateColumnWidths)
                    (*controls.EstimateColumnWidths)[c] = width;
                write(estimateColumnName(c), width);
            } else if (c >= 10 && c <= 12 && controls.EstimateColumnWidths &&
                       (*controls.EstimateColumnWidths)[c] > 0) {
                // The length columns come and go with the units in use; keep their last width.
                write(estimateColumnName(c), (*controls.EstimateColumnWidths)[c]);
            }
        }
    }

    for (const GridValues& grid : plainGrids) {
        if (QTableView* view = controls.grids[grid.grid])
            for (const ColumnValue* value = grid.begin; value != grid.end; ++value)
                writeNamed(value->name, view->columnWidth(value->column));
    }
    if (QTableView* bidGrid = controls.grids[Grid::BidGrid]) {
        writeNamed("BGC0", bidGrid->columnWidth(0));
        writeNamed("BGC1", bidGrid->columnWidth(1));
    }

    writeNamed("NT", state.NotesWindowBounds.top);
    writeNamed("NL", state.NotesWindowBounds.left);
    writeNamed("NW", state.NotesWindowBounds.width);
    writeNamed("NH", state.NotesWindowBounds.height);
    for (int i = 0; i < 4; ++i) {
        widgets::RadioGroup* group = controls.sortGroups[i];
        // A missing group saves the choice read at load, so the value passes through unchanged.
        writeNamed(sortNames[i], group ? group->itemIndex() : state.SavedSortChoices[i]);
    }
    writeNamed("BFTOP", state.BidFormatWindowBounds.top);
    writeNamed("BFLEFT", state.BidFormatWindowBounds.left);
    writeNamed("BFWIDTH", state.BidFormatWindowBounds.width);
    writeNamed("BFHEIGHT", state.BidFormatWindowBounds.height);
    writeNamed("CWSUI", state.LastSetupTab);
    // Written in the same batch, so it takes effect with the other values at the commit.
    store.writeString(SettingsKey, QStringLiteral("Started"), QStringLiteral("no"));
    // The only commit; a return or exception before it leaves the batch uncommitted.
    batch.commit();
}

void ReportIgnoredLines(const QString& file, const QList<int>& lines)
{
    // No skipped lines means no message.
    if (lines.isEmpty())
        return;
    QStringList numbers;
    for (int line : lines)
        numbers << QString::number(line);
    const QString text =
        (lines.size() == 1
             ? QStringLiteral("Line %1 of %2 is longer than %3 bytes: Costrel Works ignores it, "
                              "and leaves it out when it next saves the file.")
             : QStringLiteral("Lines %1 of %2 are longer than %3 bytes: Costrel Works ignores "
                              "them, and leaves them out when it next saves the file."))
            .arg(numbers.join(QStringLiteral(", ")), file, QString::number(os::IniDocument::MaxLineBytes));
    widgets::showMessage(text, QStringLiteral("Costrel Works"), widgets::MessageIcon::Warning);
}

void LoadWindowSettings(TMainScreen& screen)
{
    // The settings file's warning comes first, then the alias file's, then the layout is loaded
    // from the store already opened.
    try {
        os::SettingsStore store;
        ReportIgnoredLines(store.filePath(), store.ignoredLines());
        const os::AliasStore aliases;
        ReportIgnoredLines(aliases.filePath(), aliases.ignoredLines());
        LoadWindowSettings(screen.State, controlsOf(screen), store);
    } catch (const std::exception& error) {
        const QString text = os::exceptionText(error);
        if (widgets::FirstTelling(text))
            widgets::showError(text);
    }
}

void SaveWindowSettings(TMainScreen& screen)
{
    // No try here: errors from opening or writing the store reach the caller.
    os::SettingsStore store;
    SaveWindowSettings(screen.State, controlsOf(screen), store);
}

} // namespace costrel::core
