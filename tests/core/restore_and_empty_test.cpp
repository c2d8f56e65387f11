// Smart restore and "Empty database" from the Utilities tab of a running program.
#include "core/empty_database_wiring.h"
#include "exchange/backup_media_panel.h"
#include "exchange/empty_db_dialog.h"
#include "exchange/restore_extraction.h"
#include "exchange/smart_restore.h"
#include "platform/dbf/table.h"
#include "platform/os/app_paths.h"
#include "program_fixture.h"
#include "support/message_recorder.h"
#include "support/temp_folder.h"
#include "window_steps.h"

#include <QAbstractScrollArea>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace costrel;
using costrel::test::ProgramRun;
using widgets::MessageButton;

namespace {

exchange::BackupMediaPanel* panelOf(ProgramRun& run)
{
    return run.screen.Utilities->findChild<exchange::BackupMediaPanel*>("MediaPanel");
}

bool hasLivePart(const QString& folder, qint64 id)
{
    dbf::Table parts;
    parts.open(folder, "parts.dbf");
    for (int r = 1; r <= parts.recordCount(); ++r) {
        parts.read(r);
        if (!parts.isDeleted() && parts.integer("PARTID") == id && !parts.boolean("DELETEDX"))
            return true;
    }
    return false;
}

// Backs the database up into `folder` with "Backup to file" and shows the folder's backups.
exchange::BackupMediaPanel* BackUpAndShowTheList(ProgramRun& run, const QString& folder)
{
    run.screen.State.BackupFolder = folder;
    exchange::BackupMediaPanel* panel = panelOf(run);
    QTest::mouseClick(panel->BackupAll, Qt::LeftButton);
    panel->ShowBackupFolder();
    panel->RedrawFileList();
    return panel;
}

} // namespace

// Also: the start clears what a restore killed part-way left extracted, and the restore leaves
// nothing extracted behind it.
TEST(SmartRestore, RestoresTheSelectedBackupAndAsksForARestart)
{
    test::ScopedHome home;
    test::MessageRecorder boxes;
    test::TempFolder target;
    const QString restoreFolder = os::AppPaths::restoreFolder();
    const QString killed = restoreFolder + "/" + exchange::RestoreExtraction::Prefix + "a1b2c3";
    QDir().mkpath(killed);
    {
        QFile left(killed + "/estimate.dbf");
        ASSERT_TRUE(left.open(QIODevice::WriteOnly));
        left.write(QByteArray(1 << 20, 'x'));
    }
    ProgramRun run;
    run.start();
    ASSERT_TRUE(run.screen.State.DatabaseOpen);
    exchange::WaitForExtractionRemovals();
    EXPECT_FALSE(QFileInfo::exists(killed));
    const QString dataFolder = run.screen.State.DataFolder;
    int added = 0;
    {
        dbf::Table parts;
        parts.open(dataFolder, "parts.dbf");
        parts.clearBuffer();
        parts.setInteger("PARTID", 777);
        parts.setText("DESC", "only in the backup");
        added = parts.append();
    }
    run.screen.State.BackupFolder = target.path();
    exchange::BackupMediaPanel* panel = panelOf(run);
    panel->BackupAll->click();
    {
        dbf::Table parts;
        parts.open(dataFolder, "parts.dbf");
        parts.markDeleted(added);
    }
    ASSERT_FALSE(hasLivePart(dataFolder, 777));
    panel->ShowBackupFolder();
    panel->RedrawFileList();
    ASSERT_EQ(panel->FileListBox->count(), 1);
    panel->FileListBox->setCurrentRow(0);
    const QString archive = panel->selectedFilePath();
    boxes.answerNext(MessageButton::Yes);
    boxes.answerNext(MessageButton::Yes);

    panel->Restore->click();

    EXPECT_EQ(boxes.texts(),
              (QStringList{"Restore " + archive, "Are all other Costrel Works copies closed down ?",
                           "Please restart Costrel Works normally"}));
    EXPECT_EQ(run.closeRequests, 1);
    EXPECT_TRUE(hasLivePart(dataFolder, 777));
    EXPECT_EQ(run.screen.statusText(1), "Completed database update");
    EXPECT_TRUE(run.screen.State.DatabaseOpen);
    exchange::WaitForExtractionRemovals();
    EXPECT_TRUE(QDir(restoreFolder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        << QDir(restoreFolder)
               .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
               .join(",")
               .toStdString();
}

// The restore's end closes the main window itself, as the advice says, although the restore runs as
// long work, which holds back the user's own close until it is over.
TEST(SmartRestore, ASuccessfulRestoreClosesTheMainWindow)
{
    test::ScopedHome home;
    test::MessageRecorder boxes;
    test::TempFolder target;
    ProgramRun run;
    run.screen.State.CloseMainWindow = [&run] { run.screen.CloseWhenWorkEnds(); };
    run.screen.show();
    ASSERT_TRUE(test::waitFor([&run] { return run.screen.State.TrackingOn; }));
    exchange::BackupMediaPanel* panel = BackUpAndShowTheList(run, target.path());
    ASSERT_EQ(panel->FileListBox->count(), 1);
    const QRect item = panel->FileListBox->visualItemRect(panel->FileListBox->item(0));
    QTest::mouseClick(panel->FileListBox->viewport(), Qt::LeftButton, {}, item.center());
    boxes.answerNext(MessageButton::Yes);
    boxes.answerNext(MessageButton::Yes);

    QTest::mouseClick(panel->Restore, Qt::LeftButton);

    ASSERT_EQ(boxes.texts().value(2), "Please restart Costrel Works normally");
    EXPECT_TRUE(test::waitFor([&run] { return !run.screen.isVisible(); }, 3000))
        << "the main window is still open";
}

namespace {

// Counts the paints a widget gets, apart those it gets while the database is closed.
class PaintCounter : public QObject {
public:
    PaintCounter(QWidget* widget, const data::MainState& state) : state_(state)
    {
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++(state_.DatabaseOpen ? whileOpen : whileClosed);
        return false;
    }
    int whileOpen = 0, whileClosed = 0;

private:
    const data::MainState& state_;
};

// The boxes, and what the views showed when the restart box came.
class RestartBoxWatch : public test::MessageRecorder {
public:
    std::function<void()> atRestart;
    widgets::MessageButton show(const widgets::MessageRequest& request) override
    {
        if (request.text == exchange::SmartRestore::RestartAdvice && atRestart)
            atRestart();
        return test::MessageRecorder::show(request);
    }
};

} // namespace

// The views of the tables a restore closes are not painted empty, nor at each step of the reopen: on
// a large database each such paint is a window-sized one the display must take while the restore goes
// on. They paint again, showing the restored tables, before the restart box.
TEST(SmartRestore, TheViewsOfTheClosedTablesPaintOnlyOnceTheyAreOpenAgain)
{
    test::ScopedHome home;
    RestartBoxWatch boxes;
    test::TempFolder target;
    ProgramRun run;
    run.screen.show();
    ASSERT_TRUE(test::waitFor([&run] { return run.screen.State.TrackingOn; }));
    // As on a large database, the window paints between every two steps of the restore.
    const auto shown = run.screen.State.ShowStatusText;
    run.screen.State.ShowStatusText = [shown](int panel, const QString& text) {
        shown(panel, text);
        QCoreApplication::processEvents();
    };
    exchange::BackupMediaPanel* panel = BackUpAndShowTheList(run, target.path());
    ASSERT_EQ(panel->FileListBox->count(), 1);
    panel->FileListBox->setCurrentRow(0);
    auto* grid = run.screen.findChild<QAbstractScrollArea*>("EstimateGrid");
    ASSERT_TRUE(grid && grid->isVisible());
    PaintCounter paints(grid->viewport(), run.screen.State);
    PaintCounter page(run.screen.TabControl->currentWidget(), run.screen.State);
    bool shownAtRestart = false;
    boxes.atRestart = [&] {
        shownAtRestart = run.screen.State.DatabaseOpen && grid->updatesEnabled() && paints.whileOpen > 0;
    };
    boxes.answerNext(MessageButton::Yes);
    boxes.answerNext(MessageButton::Yes);

    QTest::mouseClick(panel->Restore, Qt::LeftButton);

    ASSERT_EQ(boxes.texts().value(2), "Please restart Costrel Works normally");
    EXPECT_EQ(paints.whileClosed, 0);
    EXPECT_TRUE(shownAtRestart) << "the grid of estimates was not painted again before the restart box";
    // Once, showing the restored tables.
    EXPECT_EQ(page.whileClosed, 0);
    EXPECT_EQ(page.whileOpen, 1);
    EXPECT_TRUE(run.screen.TabControl->updatesEnabled());
}

TEST(EmptyDatabase, TheEmptyButtonOpensTheDialogWhichEmptiesAndPacks)
{
    test::ScopedHome home;
    test::MessageRecorder boxes;
    ProgramRun run;
    run.start();
    ASSERT_TRUE(run.screen.State.DatabaseOpen);
    {
        dbf::Table company;
        company.open(run.screen.State.DataFolder, "company.dbf");
        company.clearBuffer();
        company.setInteger("CID", 5);
        company.append();
    }
    auto* button = run.screen.Utilities->findChild<QPushButton*>("EmptyDatabase");
    ASSERT_NE(button, nullptr);
    boxes.answerNext(MessageButton::Yes);
    const int packsBefore = run.services.callCount("PackAndReindexAll");
    QTimer::singleShot(0, [&] {
        exchange::TEmptyDB* dialog = core::EmptyDatabaseDialog(run.screen, run.services);
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->isVisible());
        dialog->EmptyDB->click();
    });
    button->click();

    EXPECT_EQ(run.services.callCount("PackAndReindexAll"), packsBefore + 1);
    dbf::Table company;
    company.open(run.screen.State.DataFolder, "company.dbf");
    EXPECT_EQ(company.recordCount(), 0);
    EXPECT_FALSE(core::EmptyDatabaseDialog(run.screen, run.services)->isVisible());
}
