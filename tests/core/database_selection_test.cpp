/*
 * Exercises the database selection dialog against a started program under a scoped home folder:
 * creating an alias, switching the open database to an alias, and the colours of the dialog's
 * boxes. Each test builds a ProgramRun, calls prepare on a TDatabaseSelection before using its
 * widgets, and then calls the click handlers directly. Results are checked in the boxes recorded
 * by MessageRecorder, the screen state, the alias store and the settings store. Aliases and
 * folders are set up in the alias store and in TempFolder before a run starts or, where a case
 * needs it, between runs.
 */
#include "core/database_selection.h"
#include "core/first_run.h"
#include "core/window_settings.h"
#include "data/database_creation.h"
#include "platform/os/alias_store.h"
#include "platform/os/settings_store.h"
#include "program_fixture.h"
#include "support/message_recorder.h"
#include "support/temp_folder.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace costrel;
using costrel::test::ProgramRun;

namespace {

// Collects every item text of the combo in order; an empty combo gives an empty list.
QStringList comboItems(QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

} // namespace

TEST(DatabaseSelection, RefusesTakenNamesAndTheStartFolder)
{
    test::ScopedHome home;
    ProgramRun run;
    run.start();
    test::MessageRecorder boxes;
    core::TDatabaseSelection dialog(run.screen, run.services);
    dialog.prepare();
    test::TempFolder other;
    dialog.selectFolder(other.path());

    // Each of these names must raise exactly one box with the same text and caption; they include
    // the alias in use in two letter cases and a name holding a bracket.
    for (const QString name : {"costrel", "CWXData", "cwxdata", "bad]name"}) {
        boxes.clear();
        dialog.NewAliasName->setText(name);
        dialog.CreateNewAliasClick();
        ASSERT_EQ(boxes.shown().size(), 1) << name.toStdString();
        EXPECT_EQ(boxes.shown()[0].text, "Illegal database name");
        EXPECT_EQ(boxes.shown()[0].caption, "Create database name error");
    }
    // The refused attempts leave the default alias pointing at the data folder that the run
    // opened.
    EXPECT_EQ(os::AliasStore().path(core::DefaultDataAlias), run.screen.State.DataFolder);

    boxes.clear();
    dialog.NewAliasName->setText("Jobs2024");
    // A valid name with the current folder as its location is refused for the location instead,
    // and no alias is stored.
    dialog.selectFolder(QDir::currentPath());
    dialog.CreateNewAliasClick();
    EXPECT_EQ(boxes.texts(), QStringList{"Illegal database location"});
    EXPECT_FALSE(os::AliasStore().exists("Jobs2024"));
}

TEST(DatabaseSelection, ACreatedNameIsListedAndSurvivesARestart)
{
    test::ScopedHome home;
    test::TempFolder folder;
    {
        ProgramRun run;
        run.start();
        test::MessageRecorder boxes;
        core::TDatabaseSelection dialog(run.screen, run.services);
        dialog.prepare();
        dialog.NewAliasName->setText("Jobs2024");
        dialog.selectFolder(folder.path());
        dialog.CreateNewAliasClick();
        EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join("|").toStdString();
        EXPECT_EQ(dialog.statusText(), "Database name Jobs2024 created");
        EXPECT_TRUE(comboItems(dialog.AliasCombo).contains("Jobs2024"));
    }
    ProgramRun next;
    next.start();
    core::TDatabaseSelection dialog(next.screen, next.services);
    dialog.prepare();
    EXPECT_TRUE(comboItems(dialog.AliasCombo).contains("Jobs2024"));
    // Setting the text and calling the change handler fills the path box from the stored alias.
    dialog.AliasCombo->setEditText("Jobs2024");
    dialog.AliasComboChange();
    EXPECT_EQ(dialog.AliasPath->text(), folder.path());
}

TEST(DatabaseSelection, SwitchingOpensTheChosenDatabaseAndRemembersIt)
{
    test::ScopedHome home;
    test::TempFolder folder;
    data::createDataDatabase(folder.path());
    os::AliasStore().addOrReplace("Second", folder.path());
    ProgramRun run;
    run.start();
    test::MessageRecorder boxes;
    core::TDatabaseSelection dialog(run.screen, run.services);
    dialog.prepare();

    // The name in use, and the data module's own name, change nothing.
    for (const QString name : {"CWXData", "costrel"}) {
        dialog.AliasCombo->setEditText(name);
        dialog.ChangeDefaultsClick();
        EXPECT_EQ(run.screen.State.DataAliasName, "CWXData");
    }

    dialog.AliasCombo->setEditText("Second");
    dialog.ChangeDefaultsClick();
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join("|").toStdString();
    EXPECT_TRUE(run.screen.State.DatabaseOpen);
    EXPECT_EQ(run.screen.State.DataAliasName, "Second");
    // The data module now reads from the chosen folder, and the choice is saved in the settings
    // store.
    EXPECT_EQ(run.data.CostrelDatabase.folder(), folder.path());
    EXPECT_EQ(dialog.statusText(), "Database access switched to Second");
    EXPECT_EQ(dialog.AliasInUse->text(), "Second");
    EXPECT_EQ(os::SettingsStore().readString(core::SettingsKey, "Db alias name"), "Second");
}

TEST(DatabaseSelection, AFailedSwitchSaysWhyAndRemembersNothing)
{
    test::ScopedHome home;
    test::TempFolder place;
    // This is a plain file, so a path below it cannot be opened as a folder; "good" gets a created
    // database and "empty" stays an empty folder.
    const QString blocker = place.write("blocker", "not a folder");
    data::createDataDatabase(place.file("good"));
    QDir().mkpath(place.file("empty"));
    {
        ProgramRun first;
        first.start();
    }
    os::AliasStore aliases;
    aliases.addOrReplace("Unopenable", blocker + "/database");
    aliases.addOrReplace("Empty", place.file("empty"));
    aliases.addOrReplace("Good", place.file("good"));

    struct Case {
        const char* alias;
        bool dropSettingsKey;
        QStringList boxes;
        const char* aliasAfter;
        bool open;
    };
    // Each case gives the alias chosen, whether the settings key is removed before the switch, the
    // boxes expected in order, the alias the screen holds afterwards, and whether a database is
    // open then.
    const Case cases[] = {
        // The previous database is put back and reopened.
        {"Unopenable", false, {"Invalid database selection"}, "CWXData", true},
        // The chosen alias stays, without its tables, until another is chosen.
        {"Empty",
         false,
         {"Invalid Costrel Works database", "Find the correct Costrel Works database"},
         "Empty",
         false},
        // The switch holds for this run only.
        {"Good", true, {"Write registry failure"}, "Good", true},
    };
    for (const Case& c : cases) {
        os::SettingsStore settings;
        // The saved alias is reset to CWXData before each run, so the outcome of one case does not
        // carry into the next.
        settings.writeString(core::SettingsKey, "Db alias name", "CWXData");
        ProgramRun run;
        run.start();
        ASSERT_TRUE(run.screen.State.DatabaseOpen);
        // The key is removed after the start, so the program opened normally but the switch cannot
        // write its choice back; that is where the box expected for Good comes from.
        if (c.dropSettingsKey)
            settings.deleteKey(core::SettingsKey);
        test::MessageRecorder boxes;
        core::TDatabaseSelection dialog(run.screen, run.services);
        dialog.prepare();
        dialog.AliasCombo->setEditText(c.alias);
        dialog.ChangeDefaultsClick();
        EXPECT_EQ(boxes.texts(), c.boxes) << c.alias;
        EXPECT_EQ(run.screen.State.DataAliasName, c.aliasAfter) << c.alias;
        EXPECT_EQ(run.screen.State.DatabaseOpen, c.open) << c.alias;
        // Without another prepare, the in-use box still reads CWXData in every case, and no case
        // reports a successful switch.
        EXPECT_EQ(dialog.AliasInUse->text(), "CWXData") << c.alias;
        EXPECT_NE(dialog.statusText(), QString("Database access switched to ") + c.alias);
        // The fallback "(none)" is returned only when the key is missing, as in the Good case.
        EXPECT_EQ(settings.readString(core::SettingsKey, "Db alias name", "(none)"),
                  c.dropSettingsKey ? "(none)" : "CWXData");
    }
}

// After a switch to a folder without a valid database the user is not stranded: the previous alias,
// though its name is still the one shown in use, opens again, and so does the same empty one once
// it holds a database.
TEST(DatabaseSelection, WithNoDatabaseOpenEveryValidAliasOpensTheSameOneIncluded)
{
    test::ScopedHome home;
    test::TempFolder place;
    QDir().mkpath(place.file("empty"));
    os::AliasStore().addOrReplace("Empty", place.file("empty"));
    ProgramRun run;
    run.start();
    ASSERT_TRUE(run.screen.State.DatabaseOpen);
    test::MessageRecorder boxes;
    core::TDatabaseSelection dialog(run.screen, run.services);
    dialog.prepare();

    dialog.AliasCombo->setEditText("Empty");
    dialog.ChangeDefaultsClick();
    // The failed switch leaves no database open, yet the in-use box, which has not been refreshed,
    // still shows the previous alias.
    ASSERT_FALSE(run.screen.State.DatabaseOpen);
    ASSERT_EQ(dialog.AliasInUse->text(), "CWXData");

    dialog.AliasCombo->setEditText("CWXData");
    // The previous alias reopens even though its name is the one shown as in use.
    dialog.ChangeDefaultsClick();
    EXPECT_TRUE(run.screen.State.DatabaseOpen);
    EXPECT_EQ(run.screen.State.DataAliasName, "CWXData");
    EXPECT_EQ(dialog.statusText(), "Database access switched to CWXData");

    // Once open, choosing the alias in use again does nothing.
    boxes.clear();
    // The combo still holds CWXData, which is now open, so the click raises no box and keeps the
    // database open.
    dialog.ChangeDefaultsClick();
    EXPECT_TRUE(boxes.texts().isEmpty());
    EXPECT_TRUE(run.screen.State.DatabaseOpen);

    // The same alias as the one whose open failed: opened once its folder holds a database.
    dialog.AliasCombo->setEditText("Empty");
    dialog.ChangeDefaultsClick();
    ASSERT_FALSE(run.screen.State.DatabaseOpen);
    dialog.prepare(); // shown again: the alias in use is the empty one
    ASSERT_EQ(dialog.AliasInUse->text(), "Empty");
    data::createDataDatabase(place.file("empty"));
    dialog.AliasCombo->setEditText("Empty");
    // The alias whose open failed before is accepted once a database has been created in its
    // folder.
    dialog.ChangeDefaultsClick();
    EXPECT_TRUE(run.screen.State.DatabaseOpen);
    EXPECT_EQ(run.screen.State.DataAliasName, "Empty");
}

TEST(DatabaseSelection, TheBoxesTakeTheEditColourWhileADatabaseIsOpen)
{
    test::ScopedHome home;
    ProgramRun run;
    run.start();
    // Set before prepare, because the edit colour is expected to reach the Base colour of each box
    // when the dialog is prepared.
    run.screen.GridColors.Edit = QColor(10, 20, 30);
    core::TDatabaseSelection dialog(run.screen, run.services);
    dialog.prepare();
    const QWidget* boxes[] = {dialog.AliasInUse, dialog.AliasCombo, dialog.AliasPath, dialog.NewAliasName,
                              dialog.DirectoryListBox};
    for (const QWidget* box : boxes)
        EXPECT_EQ(box->palette().color(QPalette::Base), QColor(10, 20, 30));
}
