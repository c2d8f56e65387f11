/*
 * Drives report output end to end: documents from runReport are written as PDF, printed, previewed
 * and painted. Results are read back through the command-line tools pdfinfo, pdftotext and
 * pdftoppm, and through dark-pixel counts on painted images. The helpers build two small
 * documents: one with a row on each page, and one with a screen-only guide beside a printed frame.
 * KeptPrints is installed as the output sink to record what a Print click hands over. The tests
 * need those tools on the path and a temporary folder.
 */
#include "platform/report/page_painter.h"
#include "platform/report/preview_window.h"
#include "platform/report/report_output.h"
#include "platform/report/report_runner.h"
#include "support/file_dialog_answers.h"
#include "support/message_recorder.h"
#include "support/temp_folder.h"
#include "support/write_limits.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

namespace costrel::report {
namespace {

QString run(const QString& program, const QStringList& arguments)
{
    // Runs the tool for up to 30 seconds and returns only its standard output. A tool that cannot
    // start yields an empty string, which the callers' contains checks then fail on.
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

ReportDocument twoPages(const PageSetup& setup)
{
    // rows and cell are locals captured by reference in beforePrint, so the report must run here
    // before they go out of scope. forceNewPage puts each of the two rows on its own page.
    Report report;
    report.setup = setup;
    report.title = "Two pages";
    CountedRows rows(2);
    Band& band = report.createBand("Rows", BandKind::Detail, 45);
    Label& cell = band.addLabel("Cell", QRectF(0, 0, 300, 17));
    band.forceNewPage = true;
    band.beforePrint = [&](Band&, PrintContext&) {
        cell.setCaption(QStringLiteral("Sheet text %1").arg(rows.current() + 1));
        return true;
    };
    band.addShape("Line", Shape::Kind::HorizontalLine, QRectF(0, 20, 720, 2));
    report.detail = &band;
    report.detailRows = &rows;
    return runReport(report);
}

// One page with a text, a dashed grey guide for the screen and a solid frame for paper.
ReportDocument guidedPage()
{
    Report report;
    report.title = "Guided";
    CountedRows rows(1);
    Band& band = report.createBand("Body", BandKind::Detail, 400);
    band.addLabel("Text", QRectF(20, 20, 300, 17), "Guided text");
    // Both shapes have a 3-unit pen, wide enough for the five-column sweep of inkOnLeftSide. The
    // guide's grey has gray 128, below the 200 cut-off, so it counts as ink wherever it is
    // painted.
    Shape& guide = band.addShape("Guide", Shape::Kind::Rectangle, QRectF(10, 60, 300, 120));
    guide.dashed = true;
    guide.color = QColor(0x80, 0x80, 0x80);
    guide.penWidth = 3;
    guide.screenOnly = true;
    band.addShape("Frame", Shape::Kind::Rectangle, QRectF(10, 220, 300, 120)).penWidth = 3;
    report.detail = &band;
    report.detailRows = &rows;
    return runReport(report);
}

std::vector<ShapeItem> shapesOf(const ReportPage& page)
{
    // Copies out the ShapeItem alternatives of the page's items in page order, skipping text
    // items.
    std::vector<ShapeItem> shapes;
    for (const PageItem& item : page.items)
        if (const auto* shape = std::get_if<ShapeItem>(&item))
            shapes.push_back(*shape);
    return shapes;
}

// The dark pixels down the middle half of a rectangle's left side, in a picture of the sheet at 96
// dots per inch.
int inkOnLeftSide(const QImage& sheet, const QRectF& rect)
{
    // Sweeps columns x-2 to x+2 over the middle half of the height, so the rectangle's top and
    // bottom edges are never reached. For top 60 and height 120, that is rows 90 to 149, at most
    // 300 pixels. A pixel counts when its gray is below 200, and the rect's units are used as
    // pixels unchanged.
    int ink = 0;
    const int x = qRound(rect.left());
    for (int y = qRound(rect.top() + rect.height() / 4); y < qRound(rect.bottom() - rect.height() / 4); ++y)
        for (int dx = -2; dx <= 2; ++dx)
            if (qGray(sheet.pixel(x + dx, y)) < 200)
                ++ink;
    return ink;
}

QImage paintedSheet(const ReportPage& page, PaintTarget target)
{
    // The sheet is white, so only what paintPage draws can fall below the gray cut-off.
    QImage sheet(816, 1056, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    paintPage(painter, page, target);
    return sheet;
}

QPushButton* buttonOf(QWidget& window, const QString& text)
{
    // Returns the first button whose text matches exactly, or nullptr when none does.
    for (QPushButton* button : window.findChildren<QPushButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

// Installs itself as the output sink for its lifetime and clears it when destroyed. print keeps a
// copy of each document and reports success, and preview ignores its document.
class KeptPrints : public OutputSink {
public:
    KeptPrints() { installOutputSink(this); }
    ~KeptPrints() override { installOutputSink(nullptr); }
    void preview(const ReportDocument&) override {}
    bool print(const ReportDocument& document) override
    {
        prints.push_back(document);
        return true;
    }
    std::vector<ReportDocument> prints;
};

TEST(ReportOutputTest, PdfPagesHaveThePaperSizeAndTheTexts)
{
    test::TempFolder folder;
    struct Case {
        int code;
        const char* size;
    };
    // The expected strings are what pdfinfo prints for each code's page size, and code 1 is code 0
    // turned.
    const Case cases[] = {
        {0, "612 x 792 pts"}, {1, "792 x 612 pts"}, {2, "612 x 1008 pts"}, {5, "842 x 595 pts"}};
    for (const Case& c : cases) {
        PageSetup setup;
        applyPageFormatCode(c.code, setup);
        const QString path = folder.path() + QStringLiteral("/report%1.pdf").arg(c.code);
        ASSERT_TRUE(writePdf(twoPages(setup), path));
        const QString info = run("pdfinfo", {path});
        EXPECT_TRUE(info.contains(QString::fromLatin1(c.size))) << info.toStdString();
        // There are two pages because twoPages forces a new page for each row.
        EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+2"))) << info.toStdString();
        const QString text = run("pdftotext", {"-layout", path, "-"});
        EXPECT_TRUE(text.contains("Sheet text 1"));
        EXPECT_TRUE(text.contains("Sheet text 2"));
    }
}

TEST(ReportOutputTest, PdfThatCannotBeWrittenSaysWhy)
{
    QString error;
    // The folder does not exist, so the write fails, and the error must carry a reason.
    EXPECT_FALSE(writePdf(twoPages(PageSetup{}), "/nonexistent-folder/x.pdf", &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(ReportOutputTest, PrintingWithoutAPrinterFailsWithABox)
{
    // A real printer would receive a job, so the test runs only where none is installed.
    if (!QPrinterInfo::availablePrinters().isEmpty())
        GTEST_SKIP() << "a printer is installed";
    test::MessageRecorder boxes;
    EXPECT_FALSE(printDocument(twoPages(PageSetup{})));
    // Exactly one box must be raised, an error beginning with the no-printer text.
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.texts().first().startsWith("No printer is installed"));
    EXPECT_EQ(boxes.shown().first().icon, widgets::MessageIcon::Error);
}

TEST(ReportOutputTest, PreviewShowsThePagesAndSavesThemAsPdf)
{
    test::TempFolder folder;
    test::FileDialogAnswers answers;
    PreviewWindow window(twoPages(PageSetup{}));
    window.show();
    EXPECT_TRUE(window.windowState() & Qt::WindowMaximized);
    window.goToPage(2);
    EXPECT_EQ(window.currentPage(), 2);
    // A page past the end is ignored, and the current page stays 2.
    window.goToPage(9);
    EXPECT_EQ(window.currentPage(), 2);
    // The answer has no extension, and saved.pdf is read below, so savePdf adds it.
    answers.enqueue(folder.path() + "/saved");
    ASSERT_TRUE(window.savePdf());
    EXPECT_TRUE(run("pdftotext", {folder.path() + "/saved.pdf", "-"}).contains("Sheet text 2"));
    // An empty answer, as from a cancelled dialog, makes savePdf return false.
    answers.enqueue(QString());
    EXPECT_FALSE(window.savePdf());
}

TEST(ReportOutputTest, ScreenOnlyGuidesShowInThePreviewButNeverOnPaper)
{
    test::TempFolder folder;
    test::FileDialogAnswers answers;
    const ReportDocument document = guidedPage();
    const std::vector<ShapeItem> shapes = shapesOf(document.pages[0]);
    ASSERT_EQ(shapes.size(), 2u);
    // The shapes are told apart by screenOnly, since their order on the page is not assumed.
    const QRectF guide = shapes[0].screenOnly ? shapes[0].rect : shapes[1].rect;
    const QRectF frame = shapes[0].screenOnly ? shapes[1].rect : shapes[0].rect;

    const QImage screen = paintedSheet(document.pages[0], PaintTarget::Screen);
    const QImage paper = paintedSheet(document.pages[0], PaintTarget::Paper);
    // Screen painting draws the guide. Paper painting leaves the guide's side free of ink while
    // the frame still shows.
    EXPECT_GT(inkOnLeftSide(screen, guide), 0);
    EXPECT_EQ(inkOnLeftSide(paper, guide), 0);
    EXPECT_GT(inkOnLeftSide(paper, frame), 0);

    PreviewWindow window(document);
    window.show();
    // "Save as PDF" of the preview: the file has the text and the frame, not the guide.
    answers.enqueue(folder.path() + "/guided");
    // The click goes through the button's own handler, which takes the enqueued path. pdftoppm
    // then renders the saved file, naming page one sheet-1.png.
    QTest::mouseClick(buttonOf(window, "Save as PDF"), Qt::LeftButton);
    const QString pdf = folder.path() + "/guided.pdf";
    EXPECT_TRUE(run("pdftotext", {pdf, "-"}).contains("Guided text"));
    run("pdftoppm", {"-r", "96", "-png", pdf, folder.path() + "/sheet"});
    const QImage sheet(folder.path() + "/sheet-1.png");
    ASSERT_FALSE(sheet.isNull());
    EXPECT_EQ(inkOnLeftSide(sheet, guide), 0);
    EXPECT_GT(inkOnLeftSide(sheet, frame), 0);

    // "Print" of the preview hands the printer the paper's pages.
    KeptPrints printer;
    // The sink is made after the window is shown and before this click, so Print reaches it. The
    // one printed page holds only the frame, so screen-only shapes are removed from the document
    // handed over, not merely left unpainted.
    QTest::mouseClick(buttonOf(window, "Print"), Qt::LeftButton);
    ASSERT_EQ(printer.prints.size(), 1u);
    const std::vector<ShapeItem> printed = shapesOf(printer.prints[0].pages[0]);
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0].rect, frame);
}

// A PDF the disk takes only in part is not left cut: the file there before stays whole, and the
// system's reason is told.
TEST(ReportOutputTest, APdfCutShortLeavesTheFileBeforeWhole)
{
    test::TempFolder folder;
    const QString path = folder.file("bid.pdf");
    ASSERT_TRUE(writePdf(twoPages(PageSetup{}), path));
    QFile before(path);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray whole = before.readAll();
    before.close();
    QString error;
    bool written = true;
    {
        // The limit lasts only for this block, so the original is read back after it is lifted.
        // Half the first file's size cannot hold a second write of the same document.
        test::FileSizeLimit limit(whole.size() / 2);
        written = writePdf(twoPages(PageSetup{}), path, &error);
    }
    EXPECT_FALSE(written);
    // This is the system's text for a write past the file size limit.
    EXPECT_EQ(error, "File too large");
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    EXPECT_EQ(before.readAll(), whole);
    // Hidden files are listed too, so no partial or temporary file may remain beside bid.pdf.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"bid.pdf"});
}

} // namespace
} // namespace costrel::report
