/*
 * Drives the bid template editor and its font and colour dialogs against real tables, as a user
 * would, using the data, message boxes and temporary folder of ReportsFixture. Each test opens the
 * bid table and both format tables and stands on the first parameters record. Most tests then call
 * ShowDialog, which leaves a default template in a table that was empty. File dialog answers are
 * queued before each import click, and the boxes the editor raises are collected by the fixture,
 * so their caption and text can be read afterwards. Logo imports are judged by what reaches the
 * IMAGE field, the preview pixmap and the last file's name, including picks that are refused, that
 * cannot be stored, or that are cancelled.
 */
#include "reports/bid_fonts.h"
#include "reports/bid_format.h"
#include "reports/page_format.h"

#include "hostile_jpeg.h"
#include "platform/dbf/table.h"
#include "platform/widgets/db_grid.h"
#include "platform/widgets/db_navigator.h"
#include "platform/widgets/radio_group.h"
#include "reports_fixture.h"
#include "support/file_dialog_answers.h"
#include "support/pipe_in_place.h"
#include "support/write_limits.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

namespace costrel::reports::test {
namespace {

// Builds a solid dark-green JPEG of the given size with jpegOf, to serve as a known-good logo.
QByteArray greenJpeg(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    return jpegOf(image);
}

class BidFormatTest : public ReportsFixture {
protected:
    // The editor is built from the fixture's state and data and from the pageFormat member.
    // pageFormat is declared before editor, so it is constructed first.
    BidFormatTest() : editor(state, data, pageFormat)
    {
        for (dataset::TableComponent* t : {&data.BidTable, &data.BidFormatTable, &data.BidFormatTable2})
            t->open();
        // Stands on the first parameters record, whose COUNT1 holds the page format code the
        // editor reads and writes.
        data.ParamsTable.first();
    }

    // Reads a position spin box by its field name. at() throws if the editor has no spin box for
    // that field.
    int spin(const char* field) { return editor.Positions.at(field)->value(); }
    // The editor shown with a logo imported by its button, as a user does; the logo's bytes.
    QByteArray showWithLogo(costrel::test::FileDialogAnswers& files)
    {
        // Clicks the real button rather than calling ImportLogoClick, so the button's connection
        // is covered too. The check confirms the bytes were stored before the caller goes on.
        editor.ShowDialog();
        const QByteArray good = greenJpeg(160, 40);
        files.enqueue(folder.write("good.jpg", good));
        QTest::mouseClick(editor.ImportLogo, Qt::LeftButton);
        EXPECT_EQ(data.BidFormatTable.bytes("IMAGE"), good);
        return good;
    }
    void setCount1(int code)
    {
        // Writes the page format code before the editor uses it, so Reset gives that paper's
        // positions.
        data.ParamsTable.edit();
        data.ParamsTable.setInteger("COUNT1", code);
        data.ParamsTable.post();
    }

    TPageFormat pageFormat;
    TBidFormat editor;
};

TEST_F(BidFormatTest, OpeningOnAnEmptyTableShowsTheDefaultTemplate)
{
    editor.ShowDialog();
    EXPECT_TRUE(editor.OpenFlag);
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(editor.windowTitle(), "Bid printout formatting");
    // The stored width, unless the screen is narrower: the editor opens whole on it.
    EXPECT_EQ(editor.geometry().width(), std::min(895, editor.screen()->availableGeometry().width()));
    ASSERT_EQ(data.BidFormatTable.recordCount(), 1);
    EXPECT_EQ(data.BidFormatTable.text("DESC"), "Default template");
    // Stored defaults of the new template. BTHEI is enabled because the template is single-page.
    EXPECT_EQ(spin("BTTOP"), 60);
    EXPECT_EQ(spin("TRWEI"), 720);
    EXPECT_EQ(spin("LOGOLEFT"), 480);
    EXPECT_TRUE(editor.SinglePage->isChecked());
    EXPECT_TRUE(editor.IncludeLogo->isChecked());
    EXPECT_TRUE(editor.TopColorBar->isChecked());
    EXPECT_TRUE(editor.Positions.at("BTHEI")->isEnabled());
    // With COSTREL_BID_PDF_DIR set, a screenshot of the editor is kept there; nothing else depends
    // on it.
    if (const QString keep = qEnvironmentVariable("COSTREL_BID_PDF_DIR"); !keep.isEmpty())
        editor.grab().save(keep + "/template-editor.png");
}

TEST_F(BidFormatTest, LoadingReadsOddStoredValuesSafely)
{
    editor.ShowDialog();
    // Writes values no control offers: SIGTOP 3 and TRWEI 0, with SINGLE off and OUTLINE on.
    // Loading shows position item 0 for the unknown code and raises the zero width to 550. Because
    // the template is not single-page, BTHEI and the outline box are disabled.
    data.BidFormatTable.edit();
    data.BidFormatTable.setInteger("SIGTOP", 3);
    data.BidFormatTable.setInteger("TRWEI", 0);
    data.BidFormatTable.setBoolean("SINGLE", false);
    data.BidFormatTable.setBoolean("OUTLINE", true);
    data.BidFormatTable.post();
    editor.LoadTemplateIntoForm();
    EXPECT_EQ(editor.Position->itemIndex(), 0);
    EXPECT_EQ(spin("TRWEI"), 550);
    EXPECT_FALSE(editor.Positions.at("BTHEI")->isEnabled());
    EXPECT_FALSE(editor.Outline->isEnabled());
}

TEST_F(BidFormatTest, ResetShowsThePaperPositionsAndOnlySaveStoresThem)
{
    // Stores page format code 4 before the editor opens, so Reset uses that paper.
    setCount1(4);
    editor.ShowDialog();
    // Reset fills only the spin boxes. The record keeps its BTHEI of 330, and SET stays false
    // until Ok.
    editor.ResetPositionsClick();
    EXPECT_EQ(spin("BTHEI"), 480);
    EXPECT_EQ(spin("TRTOP"), 650);
    EXPECT_EQ(spin("SIGLEFT"), 700);
    EXPECT_EQ(spin("LOGOLEFT"), 460);
    EXPECT_EQ(spin("BTWEI"), 700);
    EXPECT_EQ(spin("TRWEI"), 700);
    EXPECT_EQ(data.BidFormatTable.integer("BTHEI"), 330);
    EXPECT_FALSE(data.BidFormatTable.boolean("SET"));

    editor.RoundUp->setChecked(true);
    // Ok writes the spin values and the RoundUp box into the record, sets SET and closes the
    // editor.
    editor.OkClick();
    EXPECT_FALSE(editor.OpenFlag);
    EXPECT_FALSE(editor.isVisible());
    EXPECT_EQ(data.BidFormatTable.integer("BTHEI"), 480);
    EXPECT_EQ(data.BidFormatTable.integer("TRWEI"), 700);
    EXPECT_TRUE(data.BidFormatTable.boolean("SET"));
    EXPECT_TRUE(data.BidFormatTable.boolean("ROUNDUP"));
}

TEST_F(BidFormatTest, APaperChangeWarnsThatPositionsMayNoLongerFit)
{
    editor.ShowDialog();
    // The page format dialog runs inside BidDocumentPageFormatClick and the click returns only
    // once it closes. So a zero timer, which fires after the dialog is up, picks item 2 of the
    // size group and then presses Ok.
    QTimer::singleShot(0, &pageFormat, [this] {
        pageFormat.SizeGroup->setItemIndex(2);
        pageFormat.Ok->click();
    });
    editor.BidDocumentPageFormatClick();
    // Size group item 2 is stored as code 4. Because the paper changed, one caution box appears,
    // while the spin boxes keep their old values (BTHEI 330).
    EXPECT_EQ(data.ParamsTable.integer("COUNT1"), 4);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].caption, "Caution");
    EXPECT_EQ(
        boxes.shown()[0].text,
        "Text positioning may be invalid for new page size-- click Reset to get defaults for new page size");
    EXPECT_EQ(spin("BTHEI"), 330);

    // Ok without a change of paper raises no second box, and the editor keeps its stay-on-top flag
    // after the dialog closes.
    QTimer::singleShot(0, &pageFormat, [this] { pageFormat.Ok->click(); });
    editor.BidDocumentPageFormatClick();
    EXPECT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(editor.windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST_F(BidFormatTest, TheLogoIsImportedIntoTheRecordAndShownAtItsScale)
{
    costrel::test::FileDialogAnswers files;
    editor.ShowDialog();
    // The logo is written to a real file, and its path is queued as the file dialog's answer.
    const QString path = folder.path() + "/logo.jpg";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray jpeg = greenJpeg(160, 40);
    file.write(jpeg);
    file.close();
    files.enqueue(path);
    editor.ImportLogoClick();
    // Only the file's name is shown, not its folder.
    EXPECT_EQ(editor.LastFile->text(), "logo.jpg");
    EXPECT_EQ(data.BidFormatTable.bytes("IMAGE"), jpeg);
    EXPECT_TRUE(data.BidFormatTable.boolean("IMAGEP"));
    EXPECT_TRUE(editor.Scale->isEnabled());
    // Scale index 0 previews the 160 by 40 picture at full size, and index 2 shows it at 40 by 10.
    EXPECT_EQ(editor.LogoPreview->pixmap().size(), QSize(160, 40));
    editor.Scale->setCurrentIndex(2);
    // setCurrentIndex alone does not emit activated, so the signal is emitted by hand to run the
    // editor's handler.
    emit editor.Scale->activated(2);
    EXPECT_EQ(editor.LogoPreview->pixmap().size(), QSize(40, 10));
    // The picture is decoded in memory, so no IMAGE.JPG is left in the working folder.
    EXPECT_FALSE(QFile::exists(QDir::currentPath() + "/IMAGE.JPG"));

    // Delete clears the IMAGE bytes and the IMAGEP flag and empties the preview.
    editor.DeleteLogoClick();
    EXPECT_TRUE(data.BidFormatTable.bytes("IMAGE").isEmpty());
    EXPECT_FALSE(data.BidFormatTable.boolean("IMAGEP"));
    EXPECT_TRUE(editor.LogoPreview->pixmap().isNull());

    // A tiny logo is stored but not shown; a file that is no picture is not stored.
    QFile small(path);
    ASSERT_TRUE(small.open(QIODevice::WriteOnly));
    small.write(greenJpeg(5, 5));
    small.close();
    files.enqueue(path);
    editor.ImportLogoClick();
    EXPECT_FALSE(data.BidFormatTable.bytes("IMAGE").isEmpty());
    EXPECT_TRUE(editor.LogoPreview->pixmap().isNull());
    editor.DeleteLogoClick();
    QFile text(folder.path() + "/notes.jpg");
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    files.enqueue(text.fileName());
    editor.ImportLogoClick();
    EXPECT_TRUE(data.BidFormatTable.bytes("IMAGE").isEmpty());
    // Exactly one box appears, and its text carries the decoder's reason, which quotes the file's
    // first bytes.
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].text,
              "The file \"notes.jpg\" is not a usable JPEG picture: Not a JPEG file: starts with 0x6e 0x6f.");
    // A cancelled file dialog changes nothing.
    files.enqueue(QString());
    editor.ImportLogoClick();
    // A cancelled pick keeps the name of the last file imported.
    EXPECT_EQ(editor.LastFile->text(), "logo.jpg");
}

// A file that cannot be a logo is refused with its reason: the logo stored before, its preview and
// the last file's name stay as they were.
TEST_F(BidFormatTest, AnUnusableLogoIsRefusedAndTheStoredOneStays)
{
    costrel::test::FileDialogAnswers files;
    editor.ShowDialog();
    const QByteArray good = greenJpeg(160, 40);
    files.enqueue(folder.write("good.jpg", good));
    editor.ImportLogoClick();
    ASSERT_EQ(data.BidFormatTable.bytes("IMAGE"), good);
    // Each case is refused for a different reason. Two claim a size in the header above the limit
    // per side or the limit in total pixels; 9000 by 5000 passes the side limit, but its 45
    // megapixels exceed 40. The others are a cut stream, a corrupt stream, text, and an empty
    // file.
    const struct {
        const char* file;
        QByteArray bytes;
        QString problem; // a trailing "*" matches any rest
    } cases[] = {
        {"huge.jpg", jpegClaiming(60000, 60000),
         "too large for a logo: 60000 by 60000 pixels, and a logo may have at most 10,000 pixels a side"},
        {"wide.jpg", jpegClaiming(9000, 5000),
         "too large for a logo: 9000 by 5000 pixels (45.0 megapixels), and a logo may have at most 40 "
         "megapixels"},
        {"cut.jpg", jpegCutShort(), "not a usable JPEG picture: Premature end of JPEG file"},
        {"damaged.jpg", jpegDamaged(), "not a usable JPEG picture: Corrupt JPEG data*"},
        {"readme.jpg", "Our logo is in the other folder.", "not a usable JPEG picture: Not a JPEG file*"},
        {"empty.jpg", "", "empty"},
    };
    for (const auto& c : cases) {
        // Boxes are cleared on each pass, so the one box counted belongs to this file.
        boxes.clear();
        files.enqueue(folder.write(c.file, c.bytes));
        editor.ImportLogoClick();
        ASSERT_EQ(boxes.shown().size(), 1) << c.file;
        const QString prefix = QStringLiteral("The file \"%1\" is ").arg(c.file);
        const QString text = boxes.shown()[0].text;
        // A trailing star allows the decoder's own detail after a known start. Otherwise the whole
        // text must match, full stop included.
        if (c.problem.endsWith(u'*'))
            EXPECT_TRUE(text.startsWith(prefix + c.problem.chopped(1))) << text.toStdString();
        else
            EXPECT_EQ(text, prefix + c.problem + ".");
        EXPECT_EQ(boxes.shown()[0].caption, "Costrel Works");
        // After every refusal, the stored logo, the last name and the preview are still those of
        // good.jpg.
        EXPECT_EQ(data.BidFormatTable.bytes("IMAGE"), good) << c.file;
        EXPECT_EQ(editor.LastFile->text(), "good.jpg") << c.file;
        EXPECT_EQ(editor.LogoPreview->pixmap().size(), QSize(160, 40)) << c.file;
    }
}

// A named pipe picked as the logo (by its button, as a user does) is refused at once with its reason;
// the stored logo stays.
TEST_F(BidFormatTest, APipePickedAsTheLogoIsRefusedWithoutWaiting)
{
    costrel::test::FileDialogAnswers files;
    const QByteArray good = showWithLogo(files);
    boxes.clear();

    const QString path = folder.file("pipe.jpg");
    // PipeInPlace makes a named pipe at the path. waitedOn() must stay false: the import has to
    // turn the pipe down without blocking on it.
    costrel::test::PipeInPlace pipe(path);
    ASSERT_TRUE(pipe.made());
    files.enqueue(path);
    QTest::mouseClick(editor.ImportLogo, Qt::LeftButton);
    EXPECT_FALSE(pipe.waitedOn());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].text,
              "Cannot open file \"" + path + "\". " + path + ": a named pipe, not a file");
    EXPECT_EQ(data.BidFormatTable.bytes("IMAGE"), good);
    EXPECT_EQ(editor.LastFile->text(), "good.jpg");
}

// A full disk (a file size limit standing in for it) while "Import logo from file" stores the picture:
// the reason is shown, the template keeps the logo it had and the editor stays up; the table and its
// memo file are byte for byte as before.
TEST_F(BidFormatTest, ALogoThatCannotBeStoredShowsTheReasonAndChangesNothing)
{
    costrel::test::FileDialogAnswers files;
    const QByteArray good = showWithLogo(files);

    // Pixels from mixed arithmetic compress poorly, so the JPEG comes out above 20000 bytes, more
    // than the size limit set below leaves room for.
    QImage noise(400, 300, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (x ^ y) % 256));
    const QByteArray large = jpegOf(noise);
    ASSERT_GT(large.size(), 20000);
    files.enqueue(folder.write("large.jpg", large));
    // The table's file is resolved in the data folder. Its memo file has the same name with .dbt
    // in place of the last four characters.
    const QString table = dbf::resolveTablePath(folder.path() + "/data", "bidfrmt.dbf");
    const QString memo = table.chopped(4) + ".dbt";
    // Reads a whole file, or returns no bytes if it cannot be opened.
    auto bytesOf = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray tableBefore = bytesOf(table), memoBefore = bytesOf(memo);
    ASSERT_FALSE(memoBefore.isEmpty());
    boxes.clear();
    {
        // The limit lets the memo grow by only 4096 bytes, less than the large JPEG, so storing it
        // fails with the system's file-too-large error. The limit holds only inside this block.
        costrel::test::FileSizeLimit limit(memoBefore.size() + 4096);
        QTest::mouseClick(editor.ImportLogo, Qt::LeftButton);
    }
    ASSERT_EQ(boxes.shown().size(), 1);
    const QString text = boxes.shown()[0].text;
    EXPECT_TRUE(text.startsWith("The logo from \"large.jpg\" could not be stored: ")) << text.toStdString();
    EXPECT_TRUE(text.contains("File too large")) << text.toStdString();
    EXPECT_EQ(data.BidFormatTable.bytes("IMAGE"), good);
    EXPECT_EQ(editor.LastFile->text(), "good.jpg");
    EXPECT_EQ(editor.LogoPreview->pixmap().size(), QSize(160, 40));
    EXPECT_TRUE(editor.isVisible());
    // Both files are byte for byte equal to before, so the failed store changed no part of either.
    EXPECT_EQ(bytesOf(table), tableBefore);
    EXPECT_EQ(bytesOf(memo), memoBefore);
}

// A large picture is previewed at a smaller scale than the template's; the template keeps its own.
TEST_F(BidFormatTest, ALargeLogoIsPreviewedScaledDown)
{
    costrel::test::FileDialogAnswers files;
    editor.ShowDialog();
    // An 8000 by 1000 picture is within the logo limits: each side is under 10,000 and it has 8
    // megapixels, under 40.
    const QByteArray large = jpegBytes(busyPicture(8000, 1000), 60);
    files.enqueue(folder.write("large.jpg", large));
    editor.ImportLogoClick();
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(data.BidFormatTable.bytes("IMAGE"), large);
    // The template keeps scale index 0 while the preview is shrunk to 2000 by 250. Index 3 then
    // shows it at 1000 by 125.
    EXPECT_EQ(editor.Scale->currentIndex(), 0);
    EXPECT_EQ(editor.LogoPreview->pixmap().size(), QSize(2000, 250));
    editor.Scale->setCurrentIndex(3);
    emit editor.Scale->activated(3);
    EXPECT_EQ(editor.LogoPreview->pixmap().size(), QSize(1000, 125));
}

TEST_F(BidFormatTest, EnablingRulesFollowTheBoxes)
{
    editor.ShowDialog();
    // Unchecking the logo box and running its handler disables and clears the two line boxes and
    // the two colour bar boxes.
    editor.IncludeLogo->setChecked(false);
    editor.IncludeLogoClick();
    for (QCheckBox* box : {editor.TopLines, editor.BottomLines, editor.TopColorBar, editor.BottomColorBar}) {
        EXPECT_FALSE(box->isEnabled());
        EXPECT_FALSE(box->isChecked());
    }
    editor.Outline->setChecked(true);
    // Turning single-page off clears Outline and disables TRTOP, while TRLEFT stays enabled.
    editor.SinglePage->setChecked(false);
    editor.SinglePageClick();
    EXPECT_FALSE(editor.Outline->isChecked());
    EXPECT_FALSE(editor.Positions.at("TRTOP")->isEnabled());
    EXPECT_TRUE(editor.Positions.at("TRLEFT")->isEnabled());
}

TEST_F(BidFormatTest, AddAndRemoveWorkOnTheTemplateList)
{
    editor.ShowDialog();
    // The current template gets a TITLE, so the test can check that the copy carries it over.
    data.BidFormatTable.edit();
    data.BidFormatTable.setText("TITLE", "QUOTE");
    data.BidFormatTable.post();
    const qint64 first = data.BidFormatTable.integer("BIDFID2");
    // Insert on the navigator copies the current template into a new, already stored record with a
    // different BIDFID2.
    editor.Navigator->click(widgets::NavigateButton::Insert);
    // The copy is stored at once, named and filled; its name is typed over.
    EXPECT_EQ(data.BidFormatTable.recordCount(), 2);
    EXPECT_FALSE(data.BidFormatTable.isEditing());
    EXPECT_EQ(data.BidFormatTable.text("DESC"), "New template");
    const int row = data.BidFormatTable.currentRow();
    // Typing in column 0 of the grid renames the copy, and postChanges stores the name without
    // adding another record.
    ASSERT_TRUE(editor.TemplateGrid->gridModel().setCellText(row, 0, "Quote copy"));
    data.BidFormatTable.postChanges();
    EXPECT_EQ(data.BidFormatTable.recordCount(), 2);
    EXPECT_EQ(data.BidFormatTable.text("DESC"), "Quote copy");
    EXPECT_EQ(data.BidFormatTable.text("TITLE"), "QUOTE");
    EXPECT_NE(data.BidFormatTable.integer("BIDFID2"), first);
    // Deleting the copy leaves one template and raises no box.
    editor.DeleteTemplateClick();
    EXPECT_EQ(data.BidFormatTable.recordCount(), 1);
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(BidFormatTest, ClosingKeepsTheBoundsAndTellsTheBidTab)
{
    int closed = 0;
    // onClosed is the editor's hook for the bid tab. Counting the calls shows that close() runs it
    // once.
    editor.onClosed = [&] { ++closed; };
    editor.ShowDialog();
    editor.setGeometry(40, 50, 900, 660);
    editor.close();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(editor.OpenFlag);
    // The size at closing is kept in the main state's BidFormatWindowBounds.
    EXPECT_EQ(state.BidFormatWindowBounds.width, 900);
    EXPECT_EQ(state.BidFormatWindowBounds.height, 660);
}

class SpecifyFontsTest : public BidFormatTest {
protected:
    SpecifyFontsTest()
    {
        // Every font test starts with the editor shown and slot F6 set to a known family at 12
        // points.
        editor.ShowDialog();
        data.BidFormatTable.edit();
        data.BidFormatTable.setText("F6NAME", "Times New Roman");
        data.BidFormatTable.setInteger("F6SIZE", 12);
        data.BidFormatTable.post();
    }
    TSpecifyFonts& fonts() { return *editor.Fonts; }
};

TEST_F(SpecifyFontsTest, OkWritesTheSlotWithoutUnderlineOrStrikeOut)
{
    QFont chosen("Courier New", 9);
    chosen.setBold(true);
    chosen.setUnderline(true);
    chosen.setStrikeOut(true);
    BidFont seen;
    // The chooser is replaced, so no dialog opens. It records the font it was offered and returns
    // a bold, underlined, struck-out choice in blue.
    fonts().setFontChooser([&](const BidFont& stored, QWidget*) {
        seen = stored;
        return std::optional<BidFont>(BidFont{chosen, QColor(0, 0, 255)});
    });
    const double before = data.BidFormatTable.number("UPDATE");
    EXPECT_TRUE(fonts().ChooseSlotFont("F6"));
    EXPECT_EQ(seen.font.family(), "Times New Roman");
    EXPECT_EQ(seen.font.pointSize(), 12);
    // The record gets the name, style 1 for bold, size 9 and 0xFF0000, which is blue with red in
    // the low byte. Underline and strike-out are not stored, and UPDATE is no earlier than before.
    EXPECT_EQ(data.BidFormatTable.text("F6NAME"), "Courier New");
    EXPECT_EQ(data.BidFormatTable.integer("F6STYLE"), 1);
    EXPECT_EQ(data.BidFormatTable.integer("F6SIZE"), 9);
    EXPECT_EQ(data.BidFormatTable.integer("F6COLOR"), 0xFF0000);
    EXPECT_GE(data.BidFormatTable.number("UPDATE"), before);
}

TEST_F(SpecifyFontsTest, CancelLeavesTheRecordAsItWas)
{
    data.BidFormatTable.edit();
    data.BidFormatTable.setText("F2NAME", "MS Sans Serif");
    data.BidFormatTable.setNumber("UPDATE", 5);
    data.BidFormatTable.post();
    int asked = 0;
    // An empty optional stands for Cancel. The chooser is asked once, and the record, including
    // UPDATE 5, stays as it was.
    fonts().setFontChooser([&](const BidFont&, QWidget*) {
        ++asked;
        return std::optional<BidFont>();
    });
    EXPECT_FALSE(fonts().ChooseSlotFont("F2"));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(data.BidFormatTable.text("F2NAME"), "MS Sans Serif");
    EXPECT_EQ(data.BidFormatTable.number("UPDATE"), 5);
}

TEST_F(SpecifyFontsTest, AnUnsupportedChoiceAsksAgain)
{
    QStringList statuses;
    int asked = 0;
    // The first answer is refused as unsupported, so the chooser is asked again. It records the
    // status panel each time, which shows that the message appears only for the second ask and is
    // cleared afterwards.
    fonts().setFontChooser([&](const BidFont&, QWidget*) {
        statuses << fonts().StatusPanel->text();
        ++asked;
        return std::optional<BidFont>(
            BidFont{QFont(asked == 1 ? "Arial Unicode MS" : "Tahoma", 10), Qt::black});
    });
    EXPECT_TRUE(fonts().ChooseSlotFont("F1"));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(statuses, (QStringList{"", "Unsupported font; Choose another"}));
    EXPECT_EQ(fonts().StatusPanel->text(), "");
    EXPECT_EQ(data.BidFormatTable.text("F1NAME"), "Tahoma");
}

TEST_F(SpecifyFontsTest, DoneOfTheColourDialogStoresTheBarColour)
{
    // DoneClick stores the colour as one integer in BIDFID, with red in the low byte: 10 | 20 << 8
    // | 30 << 16.
    editor.Colors->setColor(QColor(10, 20, 30));
    editor.Colors->DoneClick();
    EXPECT_EQ(data.BidFormatTable.integer("BIDFID"), 10 | (20 << 8) | (30 << 16));
    // ChooseShapeColorClick returns only once the colour dialog closes. So a zero timer checks
    // that the dialog shows the stored colour and then presses Done, and OpenFlag is false
    // afterwards.
    QTimer::singleShot(0, editor.Colors, [this] {
        EXPECT_EQ(editor.Colors->color(), QColor(10, 20, 30));
        editor.Colors->Done->click();
    });
    editor.ChooseShapeColorClick();
    EXPECT_FALSE(editor.Colors->OpenFlag);
}

} // namespace
} // namespace costrel::reports::test
