/*
 * Exercises the bid template, font and logo helpers against a fresh data database in a temporary
 * folder. The fixture creates the database, points the estimate data at it, makes organisation 7
 * the open one and opens the three tables the template helpers read. Template tests call
 * EnsureDefaultTemplate, FilterLiveTemplates, AddTemplateCopy and RemoveCurrentTemplate, then read
 * the current record of BidFormatTable or look the record up again through BidFormatTable2. Font
 * tests pin the name and writing-system verdicts. Logo tests feed generated and hostile JPEG bytes
 * through the decoder and check sizes, colour, progress reports and the reason given for each
 * refusal.
 */
#include "reports/bid_fonts.h"
#include "reports/bid_logo.h"
#include "reports/bid_templates.h"

#include "data/database_creation.h"
#include "data/estimate_data.h"
#include "data/main_state.h"
#include "hostile_jpeg.h"
#include "support/message_recorder.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFontDatabase>

namespace costrel::reports {
namespace {

// Encodes an image as JPEG at quality 95 into memory; the buffer writes straight into bytes, which
// is returned once save has finished.
QByteArray jpegOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 95);
    return bytes;
}

// Fills the image with one colour whose red is well above its green and blue, so the decode tests
// can tell a colour result from a grey one even after JPEG loss.
QImage redSquare(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(200, 30, 30));
    return image;
}

// gtest builds a new fixture for each test, so each test gets its own temporary folder and
// database and nothing carries over between tests.
class BidTemplatesTest : public ::testing::Test {
protected:
    // The database has to exist in the folder before the data object is pointed at it. The tests
    // expect every new template to carry ORGID 7, which comes from OrganizationId.
    BidTemplatesTest()
    {
        data::createDataDatabase(folder.path());
        data.CostrelDatabase.setFolder(folder.path());
        state.OrganizationId = 7;
        state.DatabaseOpen = true;
        // Opens the two template views and the bid table; the tests below refresh, filter and
        // append to these open tables.
        for (dataset::TableComponent* t : {&data.BidFormatTable, &data.BidFormatTable2, &data.BidTable})
            t->open();
    }

    costrel::test::TempFolder folder;
    data::TEstimateData data;
    data::MainState state;
    // Message boxes shown during a test are read back from here by text and caption.
    costrel::test::MessageRecorder boxes;
};

TEST_F(BidTemplatesTest, AnEmptyTableGetsTheDefaultTemplateUnsaved)
{
    // On an empty table the call returns true and stores exactly one record with the default
    // texts; SET stays false and DELETEDX false.
    ASSERT_TRUE(EnsureDefaultTemplate(state, data));
    dataset::TableComponent& t = data.BidFormatTable;
    t.refresh();
    ASSERT_EQ(t.recordCount(), 1);
    t.first();
    EXPECT_EQ(t.text("DESC"), "Default template");
    EXPECT_EQ(t.text("TITLE"), "PROPOSAL");
    EXPECT_EQ(t.text("TERMS"), "Terms:");
    EXPECT_EQ(t.text("TEXT7"), "");
    EXPECT_EQ(t.text("TEXT3"), "Bid Number");
    EXPECT_EQ(t.text("TEXT4"), "Subtotal:");
    EXPECT_EQ(t.text("TEXT5"), "All taxes:");
    EXPECT_EQ(t.text("TEXT6"), "Grand total:");
    EXPECT_FALSE(t.boolean("SET"));
    EXPECT_FALSE(t.boolean("DELETEDX"));
    EXPECT_EQ(t.integer("ORGID"), 7);
    // UPDATE holds a positive number stamped when the record is stored.
    EXPECT_GT(t.number("UPDATE"), 0);
    // A new default record stores the same layout positions that a reset for format 0 produces.
    EXPECT_EQ(ReadTemplatePositions(t), ResetTemplatePositions(0));
    for (const char* on : {"BOLDPROJ", "USELOGO", "SINGLE", "NEW", "COLOR"})
        EXPECT_TRUE(t.boolean(on)) << on;
    for (const char* off : {"INCTOPL", "INCBOTL", "OUTLINE", "ROUNDUP"})
        EXPECT_FALSE(t.boolean(off)) << off;
    EXPECT_EQ(t.integer("SCALE"), 0);
    EXPECT_EQ(t.integer("SIGTOP"), 0);
    EXPECT_EQ(t.integer("BIDFID"), 0);
}

TEST_F(BidTemplatesTest, ATemplateOnceThereIsNeverResetOrRenamed)
{
    // The first call stores the default. The second call finds a record already there, returns
    // false and must leave the user's edits and the record count alone.
    EnsureDefaultTemplate(state, data);
    dataset::TableComponent& t = data.BidFormatTable;
    t.refresh();
    t.first();
    t.edit();
    t.setText("DESC", "My layout");
    t.setText("TITLE", "QUOTE");
    t.setInteger("BTTOP", 200);
    t.post();
    // Never saved from the editor (SET false), yet what the user typed stays.
    EXPECT_FALSE(EnsureDefaultTemplate(state, data));
    t.refresh();
    t.first();
    EXPECT_EQ(t.text("DESC"), "My layout");
    EXPECT_EQ(t.text("TITLE"), "QUOTE");
    EXPECT_EQ(t.integer("BTTOP"), 200);
    EXPECT_EQ(t.recordCount(), 1);
}

// Reset positions depend on the format code. Code 4 (kept in a4) has the sizes checked here, and
// the five offsets summed below come out zero. Code 2 (kept in legal) has taller boxes. An
// unlisted code such as 7 gives BTHEI 300 and TRHEI 200.
TEST_F(BidTemplatesTest, ResetPositionsFollowThePaper)
{
    const TemplatePositions a4 = ResetTemplatePositions(4);
    EXPECT_EQ(a4.BTHEI, 480);
    EXPECT_EQ(a4.TRTOP, 650);
    EXPECT_EQ(a4.SIGLEFT, 700);
    EXPECT_EQ(a4.LOGOLEFT, 460);
    EXPECT_EQ(a4.BTWEI, 700);
    EXPECT_EQ(a4.TRWEI, 700);
    EXPECT_EQ(a4.CNTOP + a4.CNLEFT + a4.BTLEFT + a4.TRLEFT + a4.LOGOTOP, 0);
    const TemplatePositions legal = ResetTemplatePositions(2);
    EXPECT_EQ(legal.BTTOP, 80);
    EXPECT_EQ(legal.BTHEI, 800);
    EXPECT_EQ(legal.TRTOP, 800);
    EXPECT_EQ(legal.TRHEI, 300);
    const TemplatePositions other = ResetTemplatePositions(7);
    EXPECT_EQ(other.BTHEI, 300);
    EXPECT_EQ(other.TRHEI, 200);
}

TEST_F(BidTemplatesTest, AddCopiesTheCurrentTemplateWithANewKeyAndName)
{
    EnsureDefaultTemplate(state, data);
    // FilterLiveTemplates sets up the live view of BidFormatTable before first(), so the current
    // record is the live template that gets edited and copied.
    FilterLiveTemplates(data);
    dataset::TableComponent& t = data.BidFormatTable;
    t.first();
    const QByteArray logo = jpegOf(redSquare(40, 20));
    t.edit();
    t.setText("TEXT1", "Prefix one");
    t.setText("F3NAME", "Courier New");
    t.setInteger("F3SIZE", 12);
    t.setInteger("BTTOP", 90);
    t.setBytes("IMAGE", logo);
    t.setBoolean("SET", true);
    t.post();
    // BIDFID2 is the record key, and AddTemplateCopy takes it as the source to copy.
    const qint64 sourceId = t.integer("BIDFID2");

    // The copy gets a new key and the name "New template". Every other field is carried over,
    // including fonts, positions, the logo bytes and SET. Afterwards the cursor sits on the copy
    // and BusyGuard is clear again.
    const qint64 id = AddTemplateCopy(state, data, sourceId);
    EXPECT_NE(id, sourceId);
    EXPECT_EQ(t.integer("BIDFID2"), id);
    EXPECT_EQ(t.text("DESC"), "New template");
    EXPECT_EQ(t.text("TEXT1"), "Prefix one");
    EXPECT_EQ(t.text("F3NAME"), "Courier New");
    EXPECT_EQ(t.integer("F3SIZE"), 12);
    EXPECT_EQ(t.integer("BTTOP"), 90);
    EXPECT_EQ(t.bytes("IMAGE"), logo);
    EXPECT_TRUE(t.boolean("SET"));
    EXPECT_EQ(t.integer("ORGID"), 7);
    EXPECT_FALSE(state.BusyGuard);
    // The copy is stored at once, whole; a name typed afterwards renames it.
    EXPECT_EQ(t.recordCount(), 2);
    EXPECT_FALSE(t.isEditing());
    // Reading the copy through the second view, unfiltered and refreshed, shows that it reached
    // storage and is not only in the edit buffer.
    data.BidFormatTable2.setFiltered(false);
    data.BidFormatTable2.refresh();
    ASSERT_TRUE(data.BidFormatTable2.locate("BIDFID2", id));
    EXPECT_EQ(data.BidFormatTable2.text("DESC"), "New template");
    EXPECT_EQ(data.BidFormatTable2.text("TEXT1"), "Prefix one");
    EXPECT_EQ(data.BidFormatTable2.bytes("IMAGE"), logo);
    // A rename after the copy edits the same record in place: the count and the key stay, and the
    // copied fields are kept.
    t.edit();
    t.setText("DESC", "Quote copy");
    t.post();
    EXPECT_EQ(t.recordCount(), 2);
    EXPECT_EQ(t.integer("BIDFID2"), id);
    EXPECT_EQ(t.text("TEXT1"), "Prefix one");
}

TEST_F(BidTemplatesTest, AddWithoutALiveTemplateFillsTheDefaults)
{
    FilterLiveTemplates(data);
    // With an empty table and source 0 there is nothing to copy, so the new record takes the
    // default texts and the format 0 positions, with SET false.
    const qint64 id = AddTemplateCopy(state, data, 0);
    dataset::TableComponent& t = data.BidFormatTable;
    EXPECT_EQ(t.integer("BIDFID2"), id);
    EXPECT_EQ(t.text("DESC"), "New template");
    EXPECT_EQ(t.text("TITLE"), "PROPOSAL");
    EXPECT_EQ(ReadTemplatePositions(t), ResetTemplatePositions(0));
    EXPECT_FALSE(t.boolean("SET"));
}

TEST_F(BidTemplatesTest, RemovingATemplateUsedByAnyBidIsRefused)
{
    EnsureDefaultTemplate(state, data);
    FilterLiveTemplates(data);
    dataset::TableComponent& t = data.BidFormatTable;
    t.first();
    const qint64 used = t.integer("BIDFID2");
    // The only bid naming it is soft-deleted and hidden by the bid view's filter.
    data.BidTable.append();
    data.BidTable.setInteger("BIDID", 1);
    data.BidTable.setInteger("BIDFID", used);
    data.BidTable.setBoolean("DELETEDX", true);
    data.BidTable.post();
    data.BidTable.setFilter("NOT DELETEDX");
    data.BidTable.setFiltered(true);

    // The check counts a bid that is soft-deleted and hidden by the filter. So removal is refused
    // with one "Note" box, and the template stays live (DELETEDX false).
    EXPECT_FALSE(RemoveCurrentTemplate(state, data));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].text, "A template cannot be removed until removed from all bids");
    EXPECT_EQ(boxes.shown()[0].caption, "Note");
    EXPECT_FALSE(t.boolean("DELETEDX"));

    // A fresh copy has no bid naming it, and the cursor is on it. Removing it soft-deletes the
    // record: it leaves the filtered view but is still found unfiltered with DELETEDX true.
    const qint64 unused = AddTemplateCopy(state, data, used);
    EXPECT_TRUE(RemoveCurrentTemplate(state, data));
    EXPECT_EQ(t.recordCount(), 1);
    EXPECT_FALSE(t.locate("BIDFID2", unused));
    data.BidFormatTable2.setFiltered(false);
    data.BidFormatTable2.refresh();
    ASSERT_TRUE(data.BidFormatTable2.locate("BIDFID2", unused));
    EXPECT_TRUE(data.BidFormatTable2.boolean("DELETEDX"));
}

// Fixes the verdict for each name. Similar-looking names get different answers, such as "A-B"
// against "Foo-Bar", or "@Arial" against "@Foo Bar X", so a change to the rule must keep every
// row.
TEST(BidFontRules, NamesThatMayNotBeUsed)
{
    const struct {
        const char* name;
        bool refused;
    } cases[] = {
        {"Arial", false},
        {"Tahoma", false},
        {"A-B", false},
        {"@Foo Bar X", true},
        {"MS Sans Serif", true},
        {"Arial Unicode MS", true},
        {"Foo-Bar", true},
        {"Some-Face", true},
        {"Comic Sans MS", false},
        {"Trebuchet MS", false},
        {"Lucida Sans Unicode", false},
        {"Times New Roman", false},
        {"@Arial", false},
        {"Mono PMx", true},
        {"unicode faces", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsUnsupportedFontName(QString::fromLatin1(c.name)), c.refused) << c.name;
}

// Takes the first installed family that lacks Latin coverage: it must be refused, and the test
// ends there because the rest depends on which fonts the machine has.
TEST(BidFontRules, InstalledFontsAreJudgedByTheirScriptToo)
{
    for (const QString& family : QFontDatabase::families()) {
        if (!QFontDatabase::writingSystems(family).contains(QFontDatabase::Latin)) {
            EXPECT_TRUE(IsUnsupportedFont(QFont(family))) << family.toStdString();
            return;
        }
    }
    // Every installed face covers Latin: a face that is not installed is judged by name alone.
    EXPECT_FALSE(IsUnsupportedFont(QFont("Tahoma")));
    EXPECT_TRUE(IsUnsupportedFont(QFont("MS Sans Serif")));
}

// For scales 0 to 3 each side is divided by 2 to that power, so 64 by 32 becomes 32 by 16, 16 by 8
// and 8 by 4. Scale 9 decodes at full size. Every result is 24 bits deep.
TEST(BidLogo, DecodesAtTheTemplatesScaleAndColour)
{
    // Guards the cases below: if IsJpegData rejected the generated bytes, the scale checks would
    // prove nothing.
    const QByteArray jpeg = jpegOf(redSquare(64, 32));
    ASSERT_TRUE(IsJpegData(jpeg));
    const struct {
        int scale;
        int width, height;
    } cases[] = {{0, 64, 32}, {1, 32, 16}, {2, 16, 8}, {3, 8, 4}, {9, 64, 32}};
    for (const auto& c : cases) {
        const QImage image = DecodeJpegLogo(jpeg, c.scale, true);
        EXPECT_EQ(image.size(), QSize(c.width, c.height)) << c.scale;
        EXPECT_EQ(image.depth(), 24);
    }
    // With the colour flag true the red fill survives as strong red; with it false the pixel has
    // equal red, green and blue.
    const QColor colour = DecodeJpegLogo(jpeg, 0, true).pixelColor(10, 10);
    EXPECT_GT(colour.red(), 150);
    EXPECT_LT(colour.green(), 80);
    const QColor grey = DecodeJpegLogo(jpeg, 2, false).pixelColor(3, 3);
    EXPECT_EQ(grey.red(), grey.green());
    EXPECT_EQ(grey.green(), grey.blue());
}

// LogoPicture gives a null image for empty data, for unreadable data, and when either side is too
// short after scaling; 5 by 200 is refused for its 5-pixel side.
TEST(BidLogo, SmallUnreadableOrEmptyLogosGiveNoPicture)
{
    EXPECT_TRUE(LogoPicture({}, 0, true).isNull());
    EXPECT_TRUE(LogoPicture(jpegOf(redSquare(5, 5)), 0, true).isNull());
    EXPECT_TRUE(LogoPicture(jpegOf(redSquare(5, 200)), 0, true).isNull());
    // 48 pixels at an eighth are 6: still shown; 40 are 5: not.
    EXPECT_FALSE(LogoPicture(jpegOf(redSquare(48, 48)), 3, true).isNull());
    EXPECT_TRUE(LogoPicture(jpegOf(redSquare(40, 40)), 3, true).isNull());
    // Makes damaged data by cutting a real JPEG short and padding it with zeros; whatever comes
    // back, the call must not crash the test.
    QByteArray broken = jpegOf(redSquare(64, 64));
    broken.truncate(200);
    broken.append(QByteArray(50, '\x00'));
    EXPECT_NO_FATAL_FAILURE(LogoPicture(broken, 0, true));
    // DecodeJpegLogo must also give a null image for this short byte string.
    EXPECT_TRUE(DecodeJpegLogo("\xFF\xD8\xFF garbage", 0, true).isNull());
    EXPECT_TRUE(LogoPicture("not a picture", 0, true).isNull());
    // Another picture kind is shown as it is.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    redSquare(20, 10).save(&buffer, "PNG");
    // The PNG ignores the scale of 2 and the colour flag and comes back at its own 20 by 10.
    EXPECT_EQ(LogoPicture(png, 2, false).size(), QSize(20, 10));
}

// The header is read first: a picture beyond the limits is refused before anything is decoded, at
// once whatever its header claims; damaged data is refused with libjpeg's own reason.
TEST(BidLogo, HostilePicturesAreRefusedWithTheirReason)
{
    // %1 and %2 are filled in for each case with the claimed width and height, so each side-limit
    // case expects its own exact message.
    const QString side =
        "too large for a logo: %1 by %2 pixels, and a logo may have at most 10,000 pixels a side";
    const struct {
        const char* name;
        QByteArray bytes;
        QString problem; // a trailing "*" matches any rest
    } cases[] = {
        {"claims 60000 by 60000", test::jpegClaiming(60000, 60000), side.arg(60000).arg(60000)},
        {"claims 15000 by 15000", test::jpegClaiming(15000, 15000), side.arg(15000).arg(15000)},
        {"claims 10001 by 10", test::jpegClaiming(10001, 10), side.arg(10001).arg(10)},
        {"claims 9000 by 5000", test::jpegClaiming(9000, 5000),
         "too large for a logo: 9000 by 5000 pixels (45.0 megapixels), and a logo may have at most 40 "
         "megapixels"},
        {"cut short", test::jpegCutShort(), "not a usable JPEG picture: Premature end of JPEG file"},
        {"damaged scan data", test::jpegDamaged(), "not a usable JPEG picture: Corrupt JPEG data*"},
        {"a text", "not a picture", "not a usable JPEG picture: Not a JPEG file: starts with 0x6e 0x6f"},
        {"header only", test::jpegClaiming(100, 100, 30), "not a usable JPEG picture: *"},
    };
    // Each hostile input must give a null image and the expected reason from DecodeJpeg, and
    // LogoPicture at scale 3 must refuse it too.
    for (const auto& c : cases) {
        const LogoDecoding d = DecodeJpeg(c.bytes, 0, true);
        EXPECT_TRUE(d.image.isNull()) << c.name;
        // chopped(1) drops the star, so an entry such as "not a usable JPEG picture: *" accepts
        // any reason after the colon.
        if (c.problem.endsWith(u'*'))
            EXPECT_TRUE(d.problem.startsWith(c.problem.chopped(1)))
                << c.name << ": " << d.problem.toStdString();
        else
            EXPECT_EQ(d.problem, c.problem) << c.name;
        EXPECT_TRUE(LogoPicture(c.bytes, 3, true).isNull()) << c.name;
    }
    // Within the limits, the size is known from the header alone.
    QSize size;
    // 10000 by 4000 sits exactly on the side limit and comes to 40,000,000 pixels, the 40
    // megapixels allowed. So ReadJpegHeader reports no problem and returns the claimed size, while
    // 9000 by 5000 (45 megapixels) is refused above.
    EXPECT_TRUE(ReadJpegHeader(test::jpegClaiming(10000, 4000), &size).problem.isEmpty());
    EXPECT_EQ(size, QSize(10000, 4000));
}

// At scale 1 the 400 by 300 picture decodes to 200 by 150, so every report gives a total of 150.
// Rows done are reported at 0, 64 and 128, and not at the end.
TEST(BidLogo, DecodingReportsItsRowsAndStopsWhenAsked)
{
    const QByteArray jpeg = test::jpegBytes(test::busyPicture(400, 300));
    QList<qint64> done;
    const LogoDecoding whole = DecodeJpeg(jpeg, 1, true, [&](qint64 rows, qint64 total) {
        EXPECT_EQ(total, 150);
        done << rows;
        return true;
    });
    EXPECT_EQ(whole.image.size(), QSize(200, 150));
    EXPECT_EQ(done, QList<qint64>({0, 64, 128}));
    // The callback returns true only for the report at 0 rows, so the next report stops the
    // decode: stopped is set, there is no image and no problem text, since stopping is not an
    // error.
    const LogoDecoding stopped = DecodeJpeg(jpeg, 0, true, [](qint64 rows, qint64) { return rows == 0; });
    EXPECT_TRUE(stopped.stopped);
    EXPECT_TRUE(stopped.image.isNull());
    EXPECT_TRUE(stopped.problem.isEmpty());
}

} // namespace
} // namespace costrel::reports
