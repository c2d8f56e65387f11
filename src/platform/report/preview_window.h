#pragma once

#include "platform/report/page_model.h"

#include <QDialog>
#include <memory>

class QLabel;
class QPrintPreviewWidget;
class QPrinter;

namespace costrel::report {

// The report preview: maximised, fitted to the page, with page navigation, zoom, "Print" and
// "Save as PDF". It shows the pages of one run; printing and saving replay those pages.
class PreviewWindow : public QDialog {
    Q_OBJECT
public:
    explicit PreviewWindow(ReportDocument document, QWidget* parent = nullptr);
    ~PreviewWindow() override;

    const ReportDocument& document() const { return document_; }
    int currentPage() const;
    void goToPage(int page);
    double zoomFactor() const;

    // "Print": the pages on the default printer; false when there is no printer or printing failed.
    bool printPages();
    // "Save as PDF": asks for a file name; false when cancelled or the file could not be written.
    bool savePdf();

private:
    void updatePageText();

    ReportDocument document_;
    std::unique_ptr<QPrinter> printer_;
    QPrintPreviewWidget* view_ = nullptr;
    QLabel* pageText_ = nullptr;
};

} // namespace costrel::report
