#include "core/settings_saves_aside.h"
#include "platform/os/app_paths.h"
#include "platform/os/settings_store.h"
#include "platform/os/settings_writer.h"
#include "platform/widgets/told_once.h"
#include "support/message_recorder.h"
#include "support/temp_folder.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace costrel;

namespace {

const QString key = os::VersionSettingsKey;

TEST(SettingsSavesAside, AFailedSaveIsShownOnceWithItsReasonAndTheEndLeavesEverySaveOnDisk)
{
    widgets::ForgetTellings();
    test::ScopedHome home;
    test::MessageRecorder boxes;
    test::TempFolder folder;
    // A file where the folder should be: no save can happen there.
    const QString blockedFile = folder.write("plain-file", "x") + "/settings.ini";
    const QString otherBlockedFile = folder.write("other-plain-file", "x") + "/settings.ini";
    {
        core::SettingsSavesAside saves;
        os::SettingsStore().writeString(key, "Top", "5");
        os::SettingsStore(blockedFile).writeString(key, "Top", "6");
        EXPECT_EQ(os::SettingsStore().readString(key, "Top"), "5");

        os::SettingsWriter::waitForSaves();
        EXPECT_TRUE(boxes.shown().isEmpty()); // shown on the window's thread, from its events
        QCoreApplication::processEvents();
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown()[0].icon, widgets::MessageIcon::Error);
        EXPECT_TRUE(boxes.shown()[0].text.contains(QFileInfo(blockedFile).path()))
            << boxes.shown()[0].text.toStdString();
        QCoreApplication::processEvents();
        EXPECT_EQ(boxes.shown().size(), 1);

        // A save that fails as the run ends is shown by the end itself, unless its cause was told.
        os::SettingsStore(blockedFile).writeString(key, "Top", "7");
        os::SettingsStore(otherBlockedFile).writeString(key, "Top", "8");
    }
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes.shown().size(), 2) << boxes.texts().join(" | ").toStdString();
    EXPECT_TRUE(boxes.shown()[1].text.contains(QFileInfo(otherBlockedFile).path()))
        << boxes.shown()[1].text.toStdString();
    EXPECT_TRUE(test::BytesOf(os::AppPaths::settingsFile()).contains("Top=5"));
}

} // namespace
