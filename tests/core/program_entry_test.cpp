#include "core/main_screen.h"
#include "core/program_entry.h"
#include "core/startup_services.h"
#include "data/estimate_data.h"
#include "support/message_recorder.h"
#include "support/temp_folder.h"

#include <QDir>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace costrel;

TEST(ProgramEntry, CreatesTheFormsOnceInOrderBehindTheSplash)
{
    test::ScopedHome home;
    core::StartupServices services;
    core::ProgramEntry entry(services);
    QStringList created;
    bool splashUpThroughout = true;
    entry.BeforeCreate = [&](int, const QString& name) {
        created << name;
        splashUpThroughout = splashUpThroughout && entry.splash() && entry.splash()->isVisible();
    };
    entry.createForms();
    EXPECT_EQ(created, core::ProgramEntry::formOrder());
    EXPECT_EQ(entry.createdCount(), 36);
    EXPECT_TRUE(splashUpThroughout);
    EXPECT_EQ(entry.splash(), nullptr);
    ASSERT_NE(entry.mainScreen(), nullptr);
    EXPECT_EQ(entry.mainScreen()->Data, entry.dataModule());
    // The table handlers are bound as soon as the data module exists, and the buttons reach the
    // database selection and the maintenance run.
    EXPECT_NE(entry.mainScreen()->Changes, nullptr);
    EXPECT_NE(entry.mainScreen()->Scrolls, nullptr);
    EXPECT_TRUE(entry.mainScreen()->Hooks.ShowDatabaseSelection);
    EXPECT_TRUE(entry.mainScreen()->Hooks.PackAndReindexAll);
    EXPECT_NE(entry.form("TDatabaseSelection"), nullptr);
    EXPECT_NE(entry.form("TFindAssy"), nullptr);
    // Nothing is opened or written before the main window's start-up runs.
    EXPECT_FALSE(entry.dataModule()->CostrelDatabase.isConnected());
    EXPECT_EQ(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

TEST(ProgramEntry, AFailedFormStopsTheCreationWithOneBox)
{
    test::ScopedHome home;
    test::MessageRecorder boxes;
    core::StartupServices services;
    core::ProgramEntry entry(services);
    entry.BeforeCreate = [](int number, const QString&) {
        if (number == 10)
            throw std::runtime_error("cannot build");
    };
    entry.createForms();
    EXPECT_EQ(entry.createdCount(), 9);
    EXPECT_EQ(entry.form("TUpdateNotes"), nullptr);
    EXPECT_EQ(entry.form("TFindAssy"), nullptr);
    EXPECT_NE(entry.form("TAddNotes"), nullptr);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].text, "CreateForm error");
    EXPECT_EQ(boxes.shown()[0].caption, "Error");
    EXPECT_EQ(entry.splash(), nullptr);
}
