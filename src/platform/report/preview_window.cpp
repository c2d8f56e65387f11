/*
 * A modal preview dialog around QPrintPreviewWidget showing one stored report document. The widget
 * asks for pages through paintRequested, answered by painting the document with its screen-only
 * guides; the toolbar buttons drive navigation and zoom on the widget, while Print and Save as PDF
 * pass the same document to printDocument and writePdf rather than reusing the preview printer.
 * The page label is refreshed on previewChanged and after each goToPage.
 */
#include "platform/report/preview_window.h"

#include "platform/report/page_painter.h"
#include "platform/report/report_output.h"
#include "platform/widgets/file_dialog.h"
#include "platform/widgets/message_box.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

namespace costrel::report {

PreviewWindow::PreviewWindow(ReportDocument document, QWidget* parent)
    : QDialog(parent), document_(std::move(document)),
      printer_(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setWindowTitle(document_.title.isEmpty() ? QStringLiteral("Preview") : document_.title);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    // Full page with the document's layout gives the preview printer the sheet the pages were
    // built for; paintDocument sets its margin-free layout again on each request.
    printer_->setFullPage(true);
    printer_->setPageLayout(document_.setup.pageLayout());

    view_ = new QPrintPreviewWidget(printer_.get(), this);
    connect(view_, &QPrintPreviewWidget::paintRequested, this,
            [this](QPrinter* printer) { paintDocument(document_, *printer, PaintTarget::Screen); });
    connect(view_, &QPrintPreviewWidget::previewChanged, this, [this] { updatePageText(); });

    auto* bar = new QHBoxLayout;
    auto button = [&](const QString& text, auto slot) {
        auto* b = new QPushButton(text, this);
        // With autoDefault off, Enter does not press whichever button has focus.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        bar->addWidget(b);
        return b;
    };
    button(QStringLiteral("First"), [this] { goToPage(1); });
    // Stepping past either end, as Previous on page 1, is clamped by goToPage.
    button(QStringLiteral("Previous"), [this] { goToPage(currentPage() - 1); });
    pageText_ = new QLabel(this);
    bar->addWidget(pageText_);
    button(QStringLiteral("Next"), [this] { goToPage(currentPage() + 1); });
    button(QStringLiteral("Last"), [this] { goToPage(view_->pageCount()); });
    button(QStringLiteral("Zoom in"), [this] { view_->zoomIn(); });
    button(QStringLiteral("Zoom out"), [this] { view_->zoomOut(); });
    button(QStringLiteral("Fit page"), [this] { view_->fitInView(); });
    button(QStringLiteral("Fit width"), [this] { view_->fitToWidth(); });
    bar->addStretch();
    button(QStringLiteral("Print"), [this] { printPages(); });
    button(QStringLiteral("Save as PDF"), [this] { savePdf(); });
    button(QStringLiteral("Close"), [this] { accept(); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(view_, 1);

    view_->setViewMode(QPrintPreviewWidget::SinglePageView);
    view_->fitInView();
    // updatePreview makes the widget emit paintRequested and build its pages for the first view.
    view_->updatePreview();
    setWindowState(windowState() | Qt::WindowMaximized);
}

PreviewWindow::~PreviewWindow() = default;

int PreviewWindow::currentPage() const
{
    return view_->currentPage();
}

void PreviewWindow::goToPage(int page)
{
    // The upper bound is kept at least 1 so std::clamp never gets a bound below its lower one when
    // there are no pages; with 3 pages, 0 becomes 1 and 7 becomes 3.
    view_->setCurrentPage(std::clamp(page, 1, std::max(1, view_->pageCount())));
    updatePageText();
}

double PreviewWindow::zoomFactor() const
{
    return view_->zoomFactor();
}

void PreviewWindow::updatePageText()
{
    pageText_->setText(QStringLiteral("Page %1 of %2").arg(view_->currentPage()).arg(view_->pageCount()));
}

bool PreviewWindow::printPages()
{
    // Prints the stored pages themselves, not the preview printer's rendering.
    return printDocument(document_);
}

bool PreviewWindow::savePdf()
{
    QString path = widgets::getSaveFileName(this, QStringLiteral("Save as PDF"), QString(),
                                            QStringLiteral("PDF files (*.pdf)"));
    if (path.isEmpty())
        return false;
    // A name typed without the extension gets ".pdf" appended; "REPORT.PDF" is kept as typed.
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        path += QLatin1String(".pdf");
    QString error;
    // writePdf fills error with the reason, which is shown to the user before returning false.
    if (!writePdf(document_, path, &error)) {
        widgets::showMessage(QStringLiteral("The PDF file \"%1\" could not be written: %2").arg(path, error),
                             QStringLiteral("Error"), widgets::MessageIcon::Error);
        return false;
    }
    return true;
}

} // namespace costrel::report
