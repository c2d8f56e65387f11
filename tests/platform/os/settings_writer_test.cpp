#include "platform/os/alias_store.h"
#include "platform/os/published_file.h"
#include "platform/os/settings_store.h"
#include "platform/os/settings_writer.h"
#include "support/temp_folder.h"

#include <QFileInfo>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include <sys/stat.h>

using costrel::os::AliasStore;
using costrel::os::PublishedFile;
using costrel::os::SettingsStore;
using costrel::os::SettingsWriter;
using costrel::test::BytesOf;
using costrel::test::FilesIn;

namespace {

const QString key = QStringLiteral("Software\\Marrowfen Software\\CostrelX\\6.0");

// Holds the writer's thread at its first rename until released, and notes the files renamed in place.
class HeldWriter {
public:
    HeldWriter()
    {
        PublishedFile::setTraceHookForTests([this](PublishedFile::Step step, const QString& path) {
            if (step != PublishedFile::Step::Rename)
                return;
            std::unique_lock lock(mutex_);
            renamed_ << QFileInfo(PublishedFile::TargetOf(path)).fileName();
            held_ = true;
            changed_.notify_all();
            changed_.wait(lock, [this] { return released_; });
        });
    }
    ~HeldWriter() { PublishedFile::setTraceHookForTests({}); }
    void waitUntilHeld()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return held_; });
    }
    void release()
    {
        const std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    QStringList renamed()
    {
        const std::lock_guard lock(mutex_);
        return renamed_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false, released_ = false;
    QStringList renamed_;
};

TEST(SettingsWriter, ValuesReadBackAtOnceAndAreOnDiskInOrderOnceTheWriterEnds)
{
    costrel::test::TempFolder folder;
    const QString settingsFile = folder.file("settings.ini"), aliasFile = folder.file("aliases.ini");
    SettingsStore settings(settingsFile);
    AliasStore aliases(aliasFile);
    settings.writeString(key, "Top", "1"); // no writer yet: saved at once
    ASSERT_EQ(::chmod(QFile::encodeName(settingsFile).constData(), 0640), 0);

    HeldWriter hold;
    {
        SettingsWriter writer;
        settings.writeString(key, "Top", "5");
        hold.waitUntilHeld(); // the writer is at its rename of settings.ini: nothing new is on disk
        aliases.addOrReplace("CWXData", "/data/one");
        aliases.addOrReplace("CWXData", "/data/two");
        settings.writeInt(key, "Width", 640);

        // Every reader of the process sees the values, though the files do not hold them yet.
        EXPECT_EQ(SettingsStore(settingsFile).readString(key, "Top"), "5");
        EXPECT_EQ(settings.readInt(key, "Width", 0), 640);
        EXPECT_EQ(AliasStore(aliasFile).path("CWXData"), "/data/two");
        EXPECT_TRUE(BytesOf(settingsFile).contains("Top=1"));
        EXPECT_FALSE(QFileInfo::exists(aliasFile));
        hold.release();
    } // the end waits for every save handed over

    EXPECT_TRUE(BytesOf(settingsFile).contains("Top=5"));
    EXPECT_TRUE(BytesOf(settingsFile).contains("Width=640"));
    EXPECT_TRUE(BytesOf(aliasFile).contains("PATH=/data/two"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(settingsFile).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u); // the mode of the file replaced
    // In the order saved; the aliases saved twice while waiting went out once.
    EXPECT_EQ(hold.renamed(), (QStringList{"settings.ini", "aliases.ini", "settings.ini"}));
    EXPECT_EQ(FilesIn(folder.path()).keys(), (QStringList{"aliases.ini", "settings.ini"}));
    EXPECT_TRUE(SettingsWriter::takeFailures().isEmpty());

    // With no writer, a save is on disk when it returns.
    settings.writeString(key, "Top", "7");
    EXPECT_TRUE(BytesOf(settingsFile).contains("Top=7"));
}

TEST(SettingsWriter, AFileSavedTwiceBeforeItsTurnWithAnotherSaveBetweenIsWrittenOnce)
{
    costrel::test::TempFolder folder;
    const QString firstFile = folder.file("first.ini"), settingsFile = folder.file("settings.ini");
    const QString aliasFile = folder.file("aliases.ini");
    SettingsStore settings(settingsFile);
    HeldWriter hold;
    {
        SettingsWriter writer;
        SettingsStore(firstFile).writeString(key, "Top", "1");
        hold.waitUntilHeld(); // the writer is at first.ini: the saves below wait their turn
        settings.writeString(key, "Top", "5");
        AliasStore(aliasFile).addOrReplace("CWXData", "/data/one");
        settings.writeInt(key, "Width", 640);
        hold.release();
    }
    EXPECT_EQ(hold.renamed(), (QStringList{"first.ini", "settings.ini", "aliases.ini"}));
    EXPECT_TRUE(BytesOf(settingsFile).contains("Top=5"));
    EXPECT_TRUE(BytesOf(settingsFile).contains("Width=640"));
    EXPECT_TRUE(BytesOf(aliasFile).contains("PATH=/data/one"));
}

TEST(SettingsWriter, AFailedSaveIsToldOnceWithItsReasonAndTheFileReadsAsBefore)
{
    costrel::test::TempFolder folder;
    // A file where the settings' folder should be: no save can happen there.
    const QString blockedFile = folder.write("plain-file", "x") + "/settings.ini";
    const QString goodFile = folder.file("settings.ini");
    std::atomic<int> told = 0;
    {
        SettingsWriter writer([&] { ++told; });
        SettingsStore blocked(blockedFile);
        blocked.writeString(key, "Top", "5"); // handed over: no throw here
        SettingsStore(goodFile).writeString(key, "Top", "6");
        SettingsWriter::waitForSaves();

        EXPECT_EQ(told, 1);
        const QStringList failures = SettingsWriter::takeFailures();
        ASSERT_EQ(failures.size(), 1);
        EXPECT_TRUE(failures[0].contains(QFileInfo(blockedFile).path())) << failures[0].toStdString();
        EXPECT_TRUE(SettingsWriter::takeFailures().isEmpty()); // told once
        EXPECT_EQ(blocked.readString(key, "Top", "none"), "none");
        // The saves after a failed one go on.
        EXPECT_TRUE(BytesOf(goodFile).contains("Top=6"));
    }
    EXPECT_EQ(told, 1);
}

} // namespace
