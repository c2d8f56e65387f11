/*
 * Checks the free-space display: FreeMbText turns free kilobytes into a whole-megabyte label, and
 * ReadDriveSpace reports the volume holding a path even when the path or part of it does not exist
 * yet. ShowDriveSpace puts a chart and a label into the page's "MediaPanel", makes that panel when
 * it is absent, and reuses both widgets on later calls.
 */
#include "exchange/drive_space.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QStorageInfo>

namespace costrel::exchange {
namespace {

TEST(DriveSpace, LabelShowsWholeFreeMegabytes)
{
    // Free kilobytes are divided by 1024 and the remainder is dropped, so 1023 gives 0 and 1025
    // gives 1; the 5 TiB case is 5 × 2^30 KB, which gives 5242880 MB.
    const struct {
        qint64 freeKb;
        const char* label;
    } cases[] = {
        {10LL * 1024 * 1024, "10240 free MBs"}, // 10 GiB
        {1023, "0 free MBs"},
        {1025, "1 free MBs"},
        {5LL * 1024 * 1024 * 1024, "5242880 free MBs"}, // 5 TiB: past what 32 bits of kilobytes hold
        {0, "0 free MBs"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FreeMbText({c.freeKb * 2, c.freeKb}), c.label);
}

TEST(DriveSpace, ReadsTheVolumeOfAFolderEvenBeforeTheFolderExists)
{
    costrel::test::TempFolder folder;
    const QStorageInfo volume(folder.path());
    // Reached through a symbolic link too, as the folder a link names.
    ASSERT_TRUE(QFile::link(folder.path(), folder.file("linked")));
    for (const QString& path : {folder.path(), folder.file("backups/not/made/yet"), folder.file("linked"),
                                folder.file("linked/not/made")}) {
        const DriveSpace space = ReadDriveSpace(path);
        SCOPED_TRACE(path.toStdString());
        // Total must match what QStorageInfo gives for the existing folder; free space can change
        // between readings, so it is only bounded.
        EXPECT_EQ(space.totalKb, volume.bytesTotal() / 1024);
        EXPECT_GE(space.freeKb, 0);
        EXPECT_LE(space.freeKb, space.totalKb);
    }
}

TEST(DriveSpace, NoPathGivesAnEmptyPieAndZeroMegabytes)
{
    const DriveSpace space = ReadDriveSpace("");
    EXPECT_EQ(space.totalKb, 0);
    EXPECT_EQ(space.freeKb, 0);
    QWidget page;
    ShowDriveSpace(page, QString());
    EXPECT_EQ(page.findChild<QLabel*>("DriveSpaceLabel")->text(), "0 free MBs");
}

TEST(DriveSpace, DrawsIntoTheBackupPanelCreatingWhatThePageLacks)
{
    QWidget page;
    auto* media = new QWidget(&page);
    media->setObjectName("MediaPanel");

    // 20 GiB total with 10 GiB free leaves 10 GiB used, and the label shows 10240 MB.
    ShowDriveSpace(page, DriveSpace{20LL * 1024 * 1024, 10LL * 1024 * 1024});
    auto* chart = page.findChild<DriveSpaceChart*>("DriveSpaceChart");
    auto* label = page.findChild<QLabel*>("DriveSpaceLabel");
    ASSERT_NE(chart, nullptr);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(chart->parentWidget(), media);
    EXPECT_EQ(label->parentWidget(), media);
    EXPECT_EQ(chart->space().usedKb(), 10LL * 1024 * 1024);
    EXPECT_EQ(label->text(), "10240 free MBs");

    // A second call redraws the same widgets.
    ShowDriveSpace(page, DriveSpace{4096, 1024});
    EXPECT_EQ(page.findChildren<DriveSpaceChart*>().size(), 1);
    EXPECT_EQ(page.findChildren<QLabel*>().size(), 1);
    EXPECT_EQ(label->text(), "1 free MBs");
    EXPECT_EQ(chart->space().freeKb, 1024);
    chart->resize(100, 100);
    chart->repaint(); // paints without a fault
}

TEST(DriveSpace, APageWithoutABackupPanelGetsOne)
{
    QWidget page;
    ShowDriveSpace(page, DriveSpace{2048, 1024});
    auto* media = page.findChild<QWidget*>("MediaPanel");
    ASSERT_NE(media, nullptr);
    EXPECT_NE(media->findChild<DriveSpaceChart*>("DriveSpaceChart"), nullptr);
}

} // namespace
} // namespace costrel::exchange
