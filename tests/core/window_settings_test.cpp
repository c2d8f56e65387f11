/*
 * Checks that LoadWindowSettings and SaveWindowSettings carry the main window's bounds, the column
 * widths of eight grids, four sort choices and some MainState fields through a SettingsStore under
 * SettingsKey. Each test hands a Window of plain widgets to a store in a fresh temp folder. It
 * then loads, saves or does both, and reads the store or the widgets back. Without the key, saving
 * writes nothing. With it, each value goes under a short name of its own, in a fixed order that
 * ends with "Started", and a load from an empty key gives fixed defaults.
 */
#include "core/window_settings.h"
#include "data/main_state.h"
#include "platform/os/settings_store.h"
#include "platform/widgets/radio_group.h"
#include "support/temp_folder.h"

#include <QStandardItemModel>
#include <QTableView>
#include <gtest/gtest.h>

using namespace costrel;
using core::MainWindowControls;
using core::SettingsKey;

namespace {

// A window with the eight grids (as many columns as the settings know) and the four sort groups.
struct Window {
    QWidget window;
    // The array that EstimateColumnWidths points at; a load fills it as well as the estimate grid,
    // so index 7 follows C7.
    std::array<int, 17> estimateWidths{};
    std::vector<std::unique_ptr<QStandardItemModel>> models;
    std::vector<std::unique_ptr<QTableView>> grids;
    std::vector<std::unique_ptr<widgets::RadioGroup>> groups;
    // Holds raw pointers to the members above, so it is good only as long as this Window lives.
    MainWindowControls controls;

    Window()
    {
        // This starting size is the one the no-key test expects to find again after a load.
        window.resize(842, 565);
        controls.window = &window;
        controls.EstimateColumnWidths = &estimateWidths;
        // Columns per grid slot, as many as the saved names need: 17 for C0 to C16, 8 for PC0 to
        // PC7, 6 for LC0 to LC5, 5 for BC0 to BC4, and 2 for the others.
        const int columns[] = {17, 8, 6, 2, 2, 2, 5, 2};
        for (int i = 0; i < 8; ++i) {
            models.push_back(std::make_unique<QStandardItemModel>(0, columns[i]));
            grids.push_back(std::make_unique<QTableView>());
            grids.back()->setModel(models.back().get());
            // Every grid starts 600 wide; the bid grid test narrows its own grid to 250 before
            // loading.
            grids.back()->resize(600, 200);
            controls.grids[i] = grids.back().get();
        }
        for (int i = 0; i < 4; ++i) {
            groups.push_back(std::make_unique<widgets::RadioGroup>());
            // Three items give indices 0 to 2, the range that the stored sort choices use.
            groups.back()->setItems({"a", "b", "c"});
            controls.sortGroups[i] = groups.back().get();
        }
    }
    // Indexes controls.grids by the enum value, which must name one of the eight slots filled
    // above.
    QTableView& grid(MainWindowControls::Grid g) { return *controls.grids[g]; }
};

} // namespace

// With no key in the store, the load leaves the window at its starting size and puts the first
// group at 0, though it was set to 2 here. The save does not create the key.
TEST(WindowSettings, WithoutTheKeyNothingIsReadOrWritten)
{
    test::TempFolder folder;
    os::SettingsStore store(folder.file("settings.ini"));
    Window w;
    w.groups[0]->setItemIndex(2);
    data::MainState state;
    core::LoadWindowSettings(state, w.controls, store);
    EXPECT_EQ(w.window.size(), QSize(842, 565));
    EXPECT_EQ(w.groups[0]->itemIndex(), 0);
    core::SaveWindowSettings(state, w.controls, store);
    EXPECT_FALSE(store.keyExists(SettingsKey));
}

TEST(WindowSettings, SavedValuesComeBackUnderTheirNames)
{
    test::TempFolder folder;
    os::SettingsStore store(folder.file("settings.ini"));
    // Creating the empty key is what lets the save write; compare the first test.
    store.createKey(SettingsKey);
    data::MainState state;
    Window before;
    before.window.move(30, 40);
    before.window.resize(700, 500);
    // Column 7 of the estimate grid is saved as C7. The parts and labor columns below use names
    // whose digits differ from their column.
    before.grid(MainWindowControls::EstimateGrid).setColumnWidth(7, 210);
    before.grid(MainWindowControls::PartsGrid).setColumnWidth(1, 33);     // Index column: "PC6"
    before.grid(MainWindowControls::LaborItemGrid).setColumnWidth(5, 77); // Labor rate: "LC4"
    // Saved under the name LSB.
    before.groups[MainWindowControls::LaborSortBy]->setItemIndex(2);
    state.NotesWindowBounds = {5, 6, 450, 350};
    state.LastSetupTab = 3;
    core::SaveWindowSettings(state, before.controls, store);

    EXPECT_EQ(store.readInt(SettingsKey, "C7", 0), 210);
    EXPECT_EQ(store.readInt(SettingsKey, "PC6", 0), 33);
    EXPECT_EQ(store.readInt(SettingsKey, "LC4", 0), 77);
    EXPECT_EQ(store.readInt(SettingsKey, "LSB", 0), 2);
    // The save also writes Started, here as "no".
    EXPECT_EQ(store.readString(SettingsKey, "Started"), "no");

    data::MainState loaded;
    Window after;
    // A fresh MainState and Window, so every value checked below comes from the store.
    core::LoadWindowSettings(loaded, after.controls, store);
    EXPECT_EQ(after.window.pos(), QPoint(30, 40));
    EXPECT_EQ(after.window.size(), QSize(700, 500));
    EXPECT_EQ(after.grid(MainWindowControls::EstimateGrid).columnWidth(7), 210);
    // The load copies the width into the EstimateColumnWidths array as well as into the grid.
    EXPECT_EQ(after.estimateWidths[7], 210);
    EXPECT_EQ(after.grid(MainWindowControls::PartsGrid).columnWidth(1), 33);
    EXPECT_EQ(after.grid(MainWindowControls::LaborItemGrid).columnWidth(5), 77);
    // Sort choices are read into MainState at the group's index.
    EXPECT_EQ(loaded.SavedSortChoices[MainWindowControls::LaborSortBy], 2);
    EXPECT_EQ(loaded.NotesWindowBounds.width, 450);
    EXPECT_EQ(loaded.LastSetupTab, 3);
}

// Only BGC1 is written, as an empty string. With the bid grid 250 wide, the load sets column 1 to
// 70 and column 0 to 150, 220 of the 250 in all.
TEST(WindowSettings, BidGridColumnsAreFittedToTheGrid)
{
    test::TempFolder folder;
    os::SettingsStore store(folder.file("settings.ini"));
    // Writing a value is enough for the key to exist for the load.
    store.writeString(SettingsKey, "BGC1", "");
    Window w;
    w.grid(MainWindowControls::BidGrid).resize(250, 100);
    data::MainState state;
    core::LoadWindowSettings(state, w.controls, store);
    EXPECT_EQ(w.grid(MainWindowControls::BidGrid).columnWidth(1), 70);
    EXPECT_EQ(w.grid(MainWindowControls::BidGrid).columnWidth(0), 150);
}

TEST(WindowSettings, HiddenLengthColumnsKeepTheirWidthOtherHiddenColumnsAreNotWritten)
{
    test::TempFolder folder;
    os::SettingsStore store(folder.file("settings.ini"));
    // C1 is the Index column and C10 the Meters column, as the comments below name them; their
    // stored widths of 31 and 48 are loaded first.
    store.writeInt(SettingsKey, "C1", 31);
    store.writeInt(SettingsKey, "C10", 48);
    Window w;
    data::MainState state;
    core::LoadWindowSettings(state, w.controls, store);
    w.grid(MainWindowControls::EstimateGrid).setColumnHidden(10, true); // Meters
    w.grid(MainWindowControls::EstimateGrid).setColumnWidth(1, 0);      // Index
    core::SaveWindowSettings(state, w.controls, store);
    // Hidden by setColumnHidden, the Meters column still reads back 48.
    EXPECT_EQ(store.readInt(SettingsKey, "C10", 0), 48);
    // A zero width counts as hidden, so C1 is not written and keeps the 31 stored before.
    EXPECT_EQ(store.readInt(SettingsKey, "C1", 0), 31);
}

// Each name gets a value of its own, so a crossed name would show. Left goes to x and Top to y,
// PC6 and PC7 to parts columns 1 and 3, LC5 and LC4 to labor columns 1 and 5, and CWSUI to
// LastSetupTab.
TEST(WindowSettings, EachValueNameLandsInItsSetting)
{
    test::TempFolder folder;
    os::SettingsStore store(folder.file("settings.ini"));
    const std::pair<const char*, int> stored[] = {
        {"Top", 11},       {"Height", 480}, {"Width", 760}, {"Left", 14}, {"C16", 61},   {"PC6", 32},
        {"PC7", 44},       {"LC5", 33},     {"LC4", 62},    {"A1C0", 91}, {"A2C0", 92},  {"LRC1", 150},
        {"BC4", 301},      {"NT", 1},       {"NL", 2},      {"NW", 403},  {"NH", 404},   {"ESB", 1},
        {"PSB", 2},        {"LSB", 1},      {"OSB", 2},     {"BFTOP", 5}, {"BFLEFT", 6}, {"BFWIDTH", 897},
        {"BFHEIGHT", 652}, {"CWSUI", 4}};
    for (const auto& [name, value] : stored)
        store.writeInt(SettingsKey, name, value);
    Window w;
    data::MainState state;
    core::LoadWindowSettings(state, w.controls, store);

    EXPECT_EQ(w.window.geometry().topLeft(), QPoint(14, 11));
    EXPECT_EQ(w.window.size(), QSize(760, 480));
    EXPECT_EQ(w.grid(MainWindowControls::EstimateGrid).columnWidth(16), 61);
    EXPECT_EQ(w.grid(MainWindowControls::EstimateGrid).columnWidth(0), 47); // missing: the default
    EXPECT_EQ(w.grid(MainWindowControls::PartsGrid).columnWidth(1), 32);
    EXPECT_EQ(w.grid(MainWindowControls::PartsGrid).columnWidth(3), 44);
    EXPECT_EQ(w.grid(MainWindowControls::LaborItemGrid).columnWidth(1), 33);
    EXPECT_EQ(w.grid(MainWindowControls::LaborItemGrid).columnWidth(5), 62);
    EXPECT_EQ(w.grid(MainWindowControls::AssyGrid1).columnWidth(0), 91);
    EXPECT_EQ(w.grid(MainWindowControls::AssyGrid2).columnWidth(0), 92);
    EXPECT_EQ(w.grid(MainWindowControls::LaborRateGrid).columnWidth(1), 150);
    EXPECT_EQ(w.grid(MainWindowControls::OtherGrid).columnWidth(4), 301);
    EXPECT_EQ(state.NotesWindowBounds.top, 1);
    EXPECT_EQ(state.NotesWindowBounds.left, 2);
    EXPECT_EQ(state.NotesWindowBounds.width, 403);
    EXPECT_EQ(state.NotesWindowBounds.height, 404);
    // ESB, PSB, LSB and OSB fill SavedSortChoices in that order.
    EXPECT_EQ(state.SavedSortChoices, (std::array<int, 4>{1, 2, 1, 2}));
    EXPECT_EQ(state.BidFormatWindowBounds.top, 5);
    EXPECT_EQ(state.BidFormatWindowBounds.left, 6);
    EXPECT_EQ(state.BidFormatWindowBounds.width, 897);
    EXPECT_EQ(state.BidFormatWindowBounds.height, 652);
    EXPECT_EQ(state.LastSetupTab, 4);
}

// The key exists but is empty, so each value takes its default. This overwrites the 2 and the 3s
// set in state beforehand: LastSetupTab becomes 8 and the window moves to (44, 213) at 842 by 565.
TEST(WindowSettings, AnEmptyKeyGivesTheDefaults)
{
    test::TempFolder folder;
    os::SettingsStore store(folder.file("settings.ini"));
    store.createKey(SettingsKey);
    Window w;
    data::MainState state;
    state.LastSetupTab = 2;
    state.SavedSortChoices = {3, 3, 3, 3};
    core::LoadWindowSettings(state, w.controls, store);
    EXPECT_EQ(w.window.geometry().topLeft(), QPoint(44, 213));
    EXPECT_EQ(w.window.size(), QSize(842, 565));
    EXPECT_EQ(w.grid(MainWindowControls::PartsGrid).columnWidth(4), 185);
    EXPECT_EQ(w.grid(MainWindowControls::LaborItemGrid).columnWidth(3), 289);
    EXPECT_EQ(w.grid(MainWindowControls::OtherGrid).columnWidth(4), 300);
    EXPECT_EQ(state.SavedSortChoices, (std::array<int, 4>{0, 0, 0, 0}));
    EXPECT_EQ(state.BidFormatWindowBounds.width, 895);
    EXPECT_EQ(state.BidFormatWindowBounds.height, 650);
    EXPECT_EQ(state.NotesWindowBounds.width, 400);
    EXPECT_EQ(state.LastSetupTab, 8);
}

TEST(WindowSettings, ValuesAreWrittenInTheirOrderEndingWithStarted)
{
    test::TempFolder folder;
    os::SettingsStore store(folder.file("settings.ini"));
    store.createKey(SettingsKey);
    Window w;
    data::MainState state;
    core::SaveWindowSettings(state, w.controls, store);
    // The names come back in the order the save wrote them: window bounds, C0 to C16, then parts
    // names that pair PC0 with PC6 and PC1 with PC7. After those come the other grids, the notes
    // bounds, the sort choices, the bid format bounds, CWSUI and, last, Started.
    QStringList expected{"Height", "Top", "Width", "Left"};
    for (int c = 0; c < 17; ++c)
        expected << QString("C%1").arg(c);
    expected << QStringList{"PC0",  "PC6",   "PC1",    "PC7",     "PC2",      "PC3",   "PC4",    "PC5",
                            "LC0",  "LC5",   "LC1",    "LC2",     "LC3",      "LC4",   "A1C0",   "A2C0",
                            "LRC0", "LRC1",  "BC0",    "BC1",     "BC2",      "BC3",   "BC4",    "BGC0",
                            "BGC1", "NT",    "NL",     "NW",      "NH",       "ESB",   "PSB",    "LSB",
                            "OSB",  "BFTOP", "BFLEFT", "BFWIDTH", "BFHEIGHT", "CWSUI", "Started"};
    EXPECT_EQ(store.valueNames(SettingsKey), expected);
}
