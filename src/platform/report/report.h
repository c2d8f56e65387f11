#pragma once

#include "platform/report/page_setup.h"
#include "platform/report/report_band.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace costrel::report {

// The rows a detail band prints once each. first() and next() move to a row and say whether
// there is one.
class RowSource {
public:
    virtual ~RowSource() = default;
    virtual bool first() = 0;
    virtual bool next() = 0;
};

// Rows from two functions, for sources that are not a class of their own.
class FunctionRows : public RowSource {
public:
    FunctionRows(std::function<bool()> first, std::function<bool()> next)
        : first_(std::move(first)), next_(std::move(next))
    {
    }
    bool first() override { return first_(); }
    bool next() override { return next_(); }

private:
    std::function<bool()> first_;
    std::function<bool()> next_;
};

// A fixed number of rows (a single row drives a band once); current() is the row's index.
class CountedRows : public RowSource {
public:
    explicit CountedRows(int count) : count_(count) {}
    bool first() override { return (index_ = 0) < count_; }
    bool next() override { return ++index_ < count_; }
    int current() const { return index_; }
    void setCount(int count) { count_ = count; }

private:
    int count_;
    int index_ = 0;
};

// The rows of a strings band: one per line of text.
class StringRows : public RowSource {
public:
    explicit StringRows(QStringList lines = {}) : lines_(std::move(lines)) {}
    bool first() override { return (index_ = 0) < lines_.size(); }
    bool next() override { return ++index_ < lines_.size(); }
    QString current() const { return index_ < lines_.size() ? lines_[index_] : QString(); }
    void setLines(QStringList lines) { lines_ = std::move(lines); }

private:
    QStringList lines_;
    qsizetype index_ = 0;
};

// A sub-detail: its header, one band per row of its source, its footer. Header and footer print
// also when the source has no rows.
struct SubDetail {
    Band* header = nullptr;
    Band* band = nullptr;
    RowSource* rows = nullptr;
    Band* footer = nullptr;
};

// What the bands see while they print.
class PrintContext {
public:
    // The current print position: units below the top margin where the next band goes.
    double position() const { return position_; }
    // The lowest point a band may reach: the printable height less the page footer.
    double bottomLimit() const { return bottomLimit_; }
    // The printable height of the page.
    double pageHeight() const { return pageHeight_; }
    // The number of the page being built, from 1.
    int pageNumber() const { return pageNumber_; }
    // Asks, from a before-print event, for the band to start on a new page.
    void newPage() { newPageRequested_ = true; }

private:
    friend class ReportRunner;
    double position_ = 0;
    double bottomLimit_ = 0;
    double pageHeight_ = 0;
    int pageNumber_ = 0;
    bool newPageRequested_ = false;
};

// A band report: page header, title, a detail over its rows with sub-details, the summary and the
// page footer. The report owns its bands; sources are the caller's.
class Report {
public:
    Band& createBand(const QString& name, BandKind kind, double height);
    Band* band(const QString& name) const;

    // The width of every band: the printable width of the page set-up.
    double bandWidth() const { return setup.printableSize().width(); }

    PageSetup setup;
    QString title;

    Band* pageHeader = nullptr;
    Band* titleBand = nullptr;
    Band* detail = nullptr;
    RowSource* detailRows = nullptr; // none: the detail prints once
    std::vector<SubDetail> subDetails;
    Band* summary = nullptr;
    Band* pageFooter = nullptr;

    std::function<void(PrintContext&)> onBeforePrint; // a pass starts
    std::function<void(PrintContext&)> onStartPage;
    std::function<void(PrintContext&)> onEndPage;

private:
    std::vector<std::unique_ptr<Band>> bands_;
};

} // namespace costrel::report
