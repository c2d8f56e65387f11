/*
 * Tests how bid fonts are read from a template table and applied to widgets. LoadBidFont fills a
 * BidFont from one slot's NAME, STYLE, SIZE and COLOR fields of the current template record, and
 * falls back to defaults for a blank name, a size of zero or less, an empty table or a closed one.
 * LoadBidDocumentFonts finds named edits under a window, gives each one the font of its slot, and
 * skips any name that has no widget. CaptionColorOn picks a caption colour for a swatch, and the
 * colour dialog's drawn picker button is also checked pixel by pixel. Each test gets a fresh
 * database in its own temporary folder, with the template table open.
 */
#include "reports/bid_fonts.h"

#include "data/database_creation.h"
#include "data/estimate_data.h"
#include "data/main_state.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace costrel::reports {
namespace {

class BidFontTest : public ::testing::Test {
protected:
    // Creates the data database in the temporary folder, points the data module at it and opens
    // the template table. The folder member is declared before data, so it is built first and its
    // path is ready here.
    BidFontTest()
    {
        data::createDataDatabase(folder.path());
        data.CostrelDatabase.setFolder(folder.path());
        data.BidFormatTable.open();
    }

    // Appends a template and leaves it current.
    void addTemplate(const QString& slot, const QString& name, int style, int size, qint64 color)
    {
        dataset::TableComponent& t = data.BidFormatTable;
        // append starts a new record and post stores it, so each call adds a row and leaves it as
        // the current record, which is the one LoadBidFont reads.
        t.append();
        // The slot prefix is joined to the field suffix, so slot "F6" writes fields F6NAME,
        // F6STYLE, F6SIZE and F6COLOR.
        t.setText(slot + "NAME", name);
        t.setInteger(slot + "STYLE", style);
        t.setInteger(slot + "SIZE", size);
        t.setInteger(slot + "COLOR", color);
        t.post();
    }

    costrel::test::TempFolder folder;
    data::TEstimateData data;
};

TEST_F(BidFontTest, ReadsTheSlotOfTheCurrentTemplateWithItsDefaults)
{
    // Each case gives the stored fields, then the family, bold, italic, point size and colour
    // expected back. Style 1 gives bold, 2 italic and 3 both. A blank or all-space name falls back
    // to the default family, and a size of 0 or -8 falls back to 10 points. The stored colour has
    // red in its low byte, so 0x0000FF reads back as QColor(255, 0, 0).
    const struct {
        QString name;
        int style, size;
        qint64 color;
        QString family;
        bool bold, italic;
        int points;
        QColor expected;
    } cases[] = {
        {"Courier New", 0, 12, 0x000000, "Courier New", false, false, 12, QColor(0, 0, 0)},
        {"", 1, 0, 0x0000FF, "Arial", true, false, 10, QColor(255, 0, 0)},
        {"Times New Roman", 2, 14, 0xFF0000, "Times New Roman", false, true, 14, QColor(0, 0, 255)},
        {"  ", 3, -8, 0x00FF00, "Arial", true, true, 10, QColor(0, 255, 0)},
    };
    // Each pass appends another record, which becomes current, so every case reads its own record
    // and not one left by an earlier case.
    for (const auto& c : cases) {
        addTemplate("F6", c.name, c.style, c.size, c.color);
        // Starts from a 30-point yellow font, so a size or colour the loader left unchanged would
        // show in the checks.
        BidFont font{QFont("Helvetica", 30, QFont::Bold, true), Qt::yellow};
        TSpecifyFonts::LoadBidFont(data.BidFormatTable, "F6", font);
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(font.font.family(), c.family);
        EXPECT_EQ(font.font.bold(), c.bold);
        EXPECT_EQ(font.font.italic(), c.italic);
        EXPECT_EQ(font.font.pointSize(), c.points);
        EXPECT_EQ(font.color, c.expected);
    }
}

TEST_F(BidFontTest, ReadsOnlyItsOwnSlot)
{
    // Only the F3 fields are filled. F4 of the same record stays blank, so it reads back as the
    // default family at 10 points, not bold.
    addTemplate("F3", "Courier New", 1, 16, 0x0000FF);
    BidFont f3, f4;
    TSpecifyFonts::LoadBidFont(data.BidFormatTable, "F3", f3);
    TSpecifyFonts::LoadBidFont(data.BidFormatTable, "F4", f4);
    EXPECT_EQ(f3.font.family(), "Courier New");
    EXPECT_EQ(f3.font.pointSize(), 16);
    EXPECT_EQ(f4.font.family(), "Arial");
    EXPECT_EQ(f4.font.pointSize(), 10);
    EXPECT_FALSE(f4.font.bold());
}

TEST_F(BidFontTest, AClosedOrEmptyTemplateTableGivesTheDefaultFont)
{
    // With no record at all, the loader overwrites the font passed in with the default and sets
    // the colour to black, rather than keeping the caller's values.
    BidFont empty{QFont("Courier New", 20, QFont::Bold), Qt::red};
    TSpecifyFonts::LoadBidFont(data.BidFormatTable, "F6", empty);
    EXPECT_EQ(empty.font.family(), "Arial");
    EXPECT_EQ(empty.font.pointSize(), 10);
    EXPECT_FALSE(empty.font.bold());
    EXPECT_EQ(empty.color, QColor(0, 0, 0));

    // The same default comes back once the table is closed.
    data.BidFormatTable.close();
    BidFont closed{QFont("Courier New", 20), Qt::red};
    TSpecifyFonts::LoadBidFont(data.BidFormatTable, "F6", closed);
    EXPECT_EQ(closed.font.family(), "Arial");
}

TEST_F(BidFontTest, TheBidDocumentEditsGetTheirSlotsAndMissingOnesAreLeftOut)
{
    dataset::TableComponent& t = data.BidFormatTable;
    t.append();
    // One record gives each of F3 to F6 a distinct face name, so the checks can tell which slot
    // reached which edit. Only F5 gets a colour.
    const char* const faces[][2] = {
        {"F3", "Face Three"}, {"F4", "Face Four"}, {"F5", "Face Five"}, {"F6", "Face Six"}};
    for (const auto& face : faces)
        t.setText(QString(face[0]) + "NAME", face[1]);
    // The value 0xFF0000 has red in its low byte, so the signature edit's text colour reads back
    // as blue, (0, 0, 255).
    t.setInteger("F5COLOR", 0xFF0000);
    t.post();

    QWidget window;
    // Edits are found by object name under the window, so each control is parented to it and given
    // the name the loader looks for.
    auto make = [&window](QWidget* control, const char* name) {
        control->setParent(&window);
        control->setObjectName(name);
        return control;
    };
    QWidget* title = make(new QLineEdit, "DBEdit33");
    QWidget* description = make(new QPlainTextEdit, "DBMemo1");
    QWidget* terms = make(new QPlainTextEdit, "DBMemo2");
    QWidget* signature1 = make(new QLineEdit, "DBEdit31");
    // The second signature edit is missing: the others are still set.
    TSpecifyFonts::LoadBidDocumentFonts(t, window);

    // The mapping shown: DBEdit33 takes F6, DBMemo1 takes F3, DBMemo2 takes F4 and DBEdit31 takes
    // F5.
    EXPECT_EQ(title->font().family(), "Face Six");
    EXPECT_EQ(description->font().family(), "Face Three");
    EXPECT_EQ(terms->font().family(), "Face Four");
    EXPECT_EQ(signature1->font().family(), "Face Five");
    EXPECT_EQ(signature1->palette().color(QPalette::Text), QColor(0, 0, 255));
}

// The colour bar button's caption stands out on whatever colour it shows: black on light swatches,
// white on dark ones, and read off the drawn button as well.
TEST_F(BidFontTest, TheColourBarCaptionIsReadableOnAnySwatch)
{
    const struct {
        QColor swatch;
        QColor caption;
    } cases[] = {
        {QColor(0, 0, 0), Qt::white},       {QColor(255, 255, 255), Qt::black},
        {QColor(204, 255, 255), Qt::black}, {QColor(0, 0, 128), Qt::white},
        {QColor(255, 255, 0), Qt::black},   {QColor(255, 0, 0), Qt::black},
        {QColor(0, 0, 255), Qt::white},     {QColor(128, 128, 128), Qt::black},
        {QColor(96, 96, 96), Qt::white},
    };
    // Light swatches get black and dark ones white. Grey 128 takes black while grey 96 takes
    // white, so the switch point lies between those two greys.
    for (const auto& c : cases)
        EXPECT_EQ(CaptionColorOn(c.swatch), c.caption) << c.swatch.name().toStdString();

    // The colour dialog is built on its own. Its picker is resized to a fixed 160 by 30, so the
    // rectangle sampled below is known.
    data::MainState state;
    TSpecifyColors dialog(state, data.BidFormatTable);
    for (const QColor& swatch : {QColor(Qt::black), QColor(Qt::white)}) {
        dialog.setColor(swatch);
        dialog.Picker->resize(160, 30);
        const QImage drawn = dialog.Picker->grab().toImage();
        // The caption's strokes: pixels far from the swatch's colour in the button's middle.
        int strokes = 0;
        // Samples inside an inset of 8 pixels from the top and bottom and 20 from the sides, which
        // skips the button's border. A pixel whose grey level differs from the swatch's by more
        // than 128 counts as caption stroke, and more than 20 such pixels means the caption is
        // visible.
        for (int y = 8; y < drawn.height() - 8; ++y)
            for (int x = 20; x < drawn.width() - 20; ++x)
                strokes += std::abs(qGray(drawn.pixel(x, y)) - qGray(swatch.rgb())) > 128;
        EXPECT_GT(strokes, 20) << swatch.name().toStdString();
    }
}

} // namespace
} // namespace costrel::reports
