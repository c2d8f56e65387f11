#include "platform/report/preview_window.h"
#include "platform/report/report_output.h"
#include "platform/report/report_runner.h"
#include "support/file_dialog_answers.h"
#include "support/message_recorder.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>

namespace costrel::report {
namespace {

QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

ReportDocument twoPages(const PageSetup& setup)
{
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

TEST(ReportOutputTest, PdfPagesHaveThePaperSizeAndTheTexts)
{
    test::TempFolder folder;
    struct Case {
        int code;
        const char* size;
    };
    const Case cases[] = {
        {0, "612 x 792 pts"}, {1, "792 x 612 pts"}, {2, "612 x 1008 pts"}, {5, "842 x 595 pts"}};
    for (const Case& c : cases) {
        PageSetup setup;
        applyPageFormatCode(c.code, setup);
        const QString path = folder.path() + QStringLiteral("/report%1.pdf").arg(c.code);
        ASSERT_TRUE(writePdf(twoPages(setup), path));
        const QString info = run("pdfinfo", {path});
        EXPECT_TRUE(info.contains(QString::fromLatin1(c.size))) << info.toStdString();
        EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+2"))) << info.toStdString();
        const QString text = run("pdftotext", {"-layout", path, "-"});
        EXPECT_TRUE(text.contains("Sheet text 1"));
        EXPECT_TRUE(text.contains("Sheet text 2"));
    }
}

TEST(ReportOutputTest, PdfThatCannotBeWrittenSaysWhy)
{
    QString error;
    EXPECT_FALSE(writePdf(twoPages(PageSetup{}), "/nonexistent-folder/x.pdf", &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(ReportOutputTest, PrintingWithoutAPrinterFailsWithABox)
{
    if (!QPrinterInfo::availablePrinters().isEmpty())
        GTEST_SKIP() << "a printer is installed";
    test::MessageRecorder boxes;
    EXPECT_FALSE(printDocument(twoPages(PageSetup{})));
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
    window.goToPage(9);
    EXPECT_EQ(window.currentPage(), 2);
    answers.enqueue(folder.path() + "/saved");
    ASSERT_TRUE(window.savePdf());
    EXPECT_TRUE(run("pdftotext", {folder.path() + "/saved.pdf", "-"}).contains("Sheet text 2"));
    answers.enqueue(QString());
    EXPECT_FALSE(window.savePdf());
}

} // namespace
} // namespace costrel::report
