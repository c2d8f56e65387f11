/*
 * Checks SettingsStore, a registry-like tree of keys and named values kept in an INI file. Key
 * paths use backslashes and compare without regard to case, and writing a value creates the
 * parents of its key. IniDocument parses a file once per change and shares the parsed entries
 * between loads. A Batch holds writes in memory until commit, and a save keeps hand-written lines
 * but drops lines over MaxLineBytes. A write that cannot be saved throws an OsError.
 */
#include "platform/os/app_paths.h"
#include "platform/os/os_error.h"
#include "platform/os/settings_store.h"
#include "support/temp_folder.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using costrel::os::AppPaths;
using costrel::os::IniDocument;
using costrel::os::OsError;
using costrel::os::SettingsStore;

namespace {

const QString mainKey = QStringLiteral("Software\\Marrowfen Software\\CostrelX\\6.0");
const QString installKey = QStringLiteral("Software\\Marrowfen Software\\CostrelX\\Install");

QStringList filesBelow(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next().mid(folder.size() + 1);
    files.sort();
    return files;
}

TEST(SettingsStore, ValuesWrittenUnderTheHomeReadBackAndNothingElseIsTouched)
{
    costrel::test::ScopedHome home;
    {
        SettingsStore store;
        store.writeString(mainKey, QStringLiteral("Db alias name"), QStringLiteral("CWXData"));
        store.writeString(installKey, QStringLiteral("Completed"), QStringLiteral("No"));
        store.writeInt(mainKey, QStringLiteral("Top"), -213);
        store.writeBool(mainKey, QStringLiteral("Flag"), true);
    }
    SettingsStore again;
    EXPECT_EQ(again.filePath(), home.path() + "/config/settings.ini");
    EXPECT_EQ(again.readString(mainKey, QStringLiteral("Db alias name")), QStringLiteral("CWXData"));
    EXPECT_EQ(again.readString(installKey, QStringLiteral("Completed")), QStringLiteral("No"));
    EXPECT_EQ(again.readInt(mainKey, QStringLiteral("Top"), 0), -213);
    EXPECT_TRUE(again.readBool(mainKey, QStringLiteral("Flag"), false));
    EXPECT_EQ(filesBelow(home.path()), QStringList{"config/settings.ini"});
    // The XDG folders the test program points at stay untouched.
    EXPECT_FALSE(QFileInfo::exists(qEnvironmentVariable("XDG_CONFIG_HOME") + "/costrel-works"));
}

TEST(SettingsStore, NamesAndValuesRoundTripExactly)
{
    costrel::test::TempFolder folder;
    const QString file = folder.file("settings.ini");
    const QList<std::pair<QString, QString>> cases = {
        {"Db alias name", "CWXData"},
        {"Database_path", "C:\\Program Files\\Costrel\\Data\\"},
        {"a=b", "x=y"},
        {"  leading and trailing  ", "  padded  "},
        {"[bracketed]", "[not a section]"},
        {";not a comment", "#not a comment"},
        {"percent %41", "100% %20"},
        {"multi\nline", "one\ntwo\r\nthree\ttab"},
        {"Ünïcödé", "näme – ok"},
        {"empty value", ""},
    };
    // The key holds brackets, percent signs, an equals sign and a trailing blank, each of which
    // could be mistaken for INI syntax if written as is.
    const QString oddKey = QStringLiteral("Software\\Odd [key] %20\\ with=sign ");
    SettingsStore store(file);
    for (const auto& [name, value] : cases)
        store.writeString(oddKey, name, value);
    SettingsStore reader(file);
    for (const auto& [name, value] : cases) {
        EXPECT_TRUE(reader.valueExists(oddKey, name)) << name.toStdString();
        EXPECT_EQ(reader.readString(oddKey, name, "missing"), value) << name.toStdString();
    }
    // The count matching the ten cases shows that no name split into two or merged with another.
    EXPECT_EQ(reader.valueNames(oddKey).size(), cases.size());
    // The backslashes of key paths stay as they are in the file, readable by a person.
    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    // In the C++ literal each doubled backslash is one byte, so the file holds single backslashes
    // and a plain newline ends the value.
    EXPECT_TRUE(raw.readAll().contains("Database_path=C:\\Program Files\\Costrel\\Data\\\n"));
}

TEST(SettingsStore, MissingKeysAndValuesReadAsTheDefault)
{
    costrel::test::TempFolder folder;
    SettingsStore store(folder.file("settings.ini"));
    EXPECT_FALSE(store.keyExists(mainKey));
    EXPECT_EQ(store.readString(mainKey, "Db alias name"), QString());
    EXPECT_EQ(store.readString(mainKey, "Db alias name", "CWXData"), QStringLiteral("CWXData"));
    EXPECT_EQ(store.readInt(mainKey, "Top", 213), 213);

    // An empty text and 12px are not whole integers, so readInt gives the default. maybe is
    // neither true nor false, so readBool gives whichever default it is passed.
    store.writeString(mainKey, "Top", "");
    store.writeString(mainKey, "Left", "12px");
    store.writeString(mainKey, "Flag", "maybe");
    EXPECT_EQ(store.readInt(mainKey, "Top", 213), 213);
    EXPECT_EQ(store.readInt(mainKey, "Left", 44), 44);
    EXPECT_TRUE(store.readBool(mainKey, "Flag", true));
    EXPECT_FALSE(store.readBool(mainKey, "Flag", false));
    EXPECT_EQ(store.readString(mainKey, "Missing", "x"), QStringLiteral("x"));
}

TEST(SettingsStore, KeysBehaveAsInTheRegistry)
{
    costrel::test::TempFolder folder;
    SettingsStore store(folder.file("settings.ini"));
    store.writeString(installKey, "Completed", "No");

    // Parents of a written key exist; names compare without regard to case.
    EXPECT_TRUE(store.keyExists("Software\\Marrowfen Software\\CostrelX"));
    // A trailing separator and a different case still name the same key.
    EXPECT_TRUE(store.keyExists("software\\marrowfen software\\costrelx\\install\\"));
    // Marrowfen alone is only part of a component, not a key.
    EXPECT_FALSE(store.keyExists("Software\\Marrowfen"));
    EXPECT_EQ(store.readString("SOFTWARE\\Marrowfen Software\\CostrelX\\Install", "completed"), "No");

    store.createKey(mainKey);
    EXPECT_TRUE(store.keyExists(mainKey));
    EXPECT_TRUE(store.valueNames(mainKey).isEmpty());
    EXPECT_EQ(store.subKeyNames("Software\\Marrowfen Software\\CostrelX"), (QStringList{"Install", "6.0"}));

    // Rewriting a value keeps one value under its first spelling.
    store.writeString(installKey, "COMPLETED", "Yes");
    EXPECT_EQ(store.valueNames(installKey), QStringList{"Completed"});
    EXPECT_EQ(store.readString(installKey, "Completed"), "Yes");

    EXPECT_TRUE(store.deleteValue(installKey, "completed"));
    EXPECT_FALSE(store.deleteValue(installKey, "completed"));
    // A key outlives its last value.
    EXPECT_TRUE(store.keyExists(installKey));

    // Deleting a key removes everything below it, so both child keys are gone.
    EXPECT_TRUE(store.deleteKey("Software\\Marrowfen Software\\CostrelX"));
    EXPECT_FALSE(store.keyExists(installKey));
    EXPECT_FALSE(store.keyExists(mainKey));
    EXPECT_FALSE(store.deleteKey(mainKey));

    // Two separators and no name give no key to create.
    EXPECT_THROW(store.createKey("\\\\"), OsError);
    // An unnamed value could not be read back, so it is not written.
    EXPECT_THROW(store.writeString(mainKey, "", "x"), OsError);
    // The failed write made nothing: mainKey was deleted at 839 and is still absent.
    EXPECT_FALSE(store.keyExists(mainKey));
}

TEST(SettingsStore, BatchSavesOnceOnCommitAndDiscardsOtherwise)
{
    costrel::test::TempFolder folder;
    SettingsStore store(folder.file("settings.ini"));
    {
        // While the batch lives, writes are held in memory. The file is not yet on disk at 858,
        // but the store already reads 160 at 859.
        SettingsStore::Batch batch(store);
        for (int i = 0; i < 17; ++i)
            store.writeInt(mainKey, QStringLiteral("C%1").arg(i), i * 10);
        EXPECT_FALSE(QFileInfo::exists(store.filePath()));
        EXPECT_EQ(store.readInt(mainKey, "C16", 0), 160);
        batch.commit();
    }
    // A fresh store reads the file, so 160 proves the commit reached disk.
    EXPECT_EQ(SettingsStore(store.filePath()).readInt(mainKey, "C16", 0), 160);
    {
        SettingsStore::Batch batch(store);
        store.writeInt(mainKey, "C16", 1);
    }
    // The uncommitted write of 1 is dropped from this store's memory as well, not just kept off
    // disk.
    EXPECT_EQ(store.readInt(mainKey, "C16", 0), 160);
}

TEST(SettingsStore, HandEditedLinesSurviveASave)
{
    costrel::test::TempFolder folder;
    const QString file = folder.write("settings.ini", "; written by hand\n"
                                                      "[Software\\Marrowfen Software\\CostrelX\\6.0]\n"
                                                      "  Top = 100 \n"
                                                      "a line without an equals sign\n");
    SettingsStore store(file);
    // Blanks around the name and the value are trimmed, so the indented line reads as 100.
    EXPECT_EQ(store.readInt(mainKey, "Top", 0), 100);
    store.writeInt(mainKey, "Left", 7);
    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray text = raw.readAll();
    // The comment line and the line without an equals sign both outlive the save that added Left.
    EXPECT_TRUE(text.contains("; written by hand\n"));
    EXPECT_TRUE(text.contains("a line without an equals sign\n"));
    EXPECT_EQ(store.readInt(mainKey, "Left", 0), 7);
}

// Settings are read many times at a start: the file is parsed once per change of it, and a change by
// another program (even one that keeps its size and inode) or by another store is read at once.
TEST(SettingsStore, TheFileIsParsedOncePerChange)
{
    costrel::test::TempFolder folder;
    const QString file =
        folder.write("settings.ini", "[Software\\Marrowfen Software\\CostrelX\\6.0]\nTop=100\n");
    const IniDocument first = IniDocument::load(file);
    const IniDocument again = IniDocument::load(file);
    ASSERT_EQ(first.sectionCount(), 1);
    // Equal data pointers show the second load shared the first parse instead of parsing again.
    EXPECT_EQ(first.section(0).entries.constData(), again.section(0).entries.constData()) << "parsed again";

    SettingsStore store(file);
    {
        QFile inPlace(file); // another program, the same size and inode
        ASSERT_TRUE(inPlace.open(QIODevice::ReadWrite));
        // The last four bytes are 100 and its newline; 200 and a newline replace them, so size and
        // inode stay as they were.
        inPlace.seek(inPlace.size() - 4);
        inPlace.write("200\n");
    }
    EXPECT_EQ(store.readInt(mainKey, "Top", 0), 200);
    SettingsStore(file).writeInt(mainKey, "Left", 7);
    // A write by another store on the same file is seen by this one at once.
    EXPECT_EQ(store.readInt(mainKey, "Left", 0), 7);
    const IniDocument changed = IniDocument::load(file);
    EXPECT_NE(changed.section(0).entries.constData(), first.section(0).entries.constData());
    // After the change, the next two loads share one parse again.
    EXPECT_EQ(changed.section(0).entries.constData(), IniDocument::load(file).section(0).entries.constData());
}

// A line too long to be a setting is left out, its number told, and the rest of the file is read; the
// next save writes the file without it.
TEST(SettingsStore, ALineOverAMegabyteIsLeftOutAndTheRestIsRead)
{
    costrel::test::TempFolder folder;
    // Both lengths are tried: one exactly at the limit, which is kept, and one a byte over, which
    // is dropped.
    for (const qsizetype length : {IniDocument::MaxLineBytes, IniDocument::MaxLineBytes + 1}) {
        SCOPED_TRACE(length);
        const QString file = folder.write(
            "settings.ini", "[Software\\Marrowfen Software\\CostrelX\\6.0]\r\nTop=100\r\n" +
                                QByteArray("Note=") + QByteArray(length - 5, 'x') + "\r\nLeft=7\r\n");
        SettingsStore store(file);
        const bool tooLong = length > IniDocument::MaxLineBytes;
        EXPECT_EQ(store.ignoredLines(), tooLong ? QList<int>{3} : QList<int>{});
        EXPECT_EQ(store.readInt(mainKey, "Top", 0), 100);
        EXPECT_EQ(store.readInt(mainKey, "Left", 0), 7);
        EXPECT_EQ(store.valueExists(mainKey, "Note"), !tooLong);
        store.writeInt(mainKey, "Width", 640);
        const qint64 size = QFileInfo(file).size();
        // When Note was dropped, the saved file is far shorter than the long line; when kept, it
        // is longer.
        EXPECT_EQ(size > length, !tooLong) << size;
        // The save rewrote the file without the long line, so nothing is left to report.
        EXPECT_EQ(store.ignoredLines(), QList<int>{});
        EXPECT_EQ(store.readInt(mainKey, "Top", 0), 100);
        EXPECT_EQ(store.readInt(mainKey, "Width", 0), 640);
    }
}

TEST(SettingsStore, AFailedWriteThrows)
{
    costrel::test::TempFolder folder;
    // A file where the file's folder should be: the save cannot happen.
    SettingsStore blocked(folder.write("plain-file", "x") + "/settings.ini");
    try {
        blocked.writeString("K", "v", "2");
        FAIL() << "expected OsError";
    } catch (const OsError& error) {
        EXPECT_EQ(error.code(), OsError::Code::WriteFailed);
    }
}

} // namespace
