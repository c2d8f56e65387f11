/*
 * Keeps a row of report labels with the geometry each had when recorded. fit() first widens
 * right-aligned labels leftward to their text, then sweeps from the rightmost label to the left,
 * keeping each shown label a gap clear of the one after it and inside the left margin. restore()
 * returns every label to its recorded geometry.
 */
#include "reports/label_row.h"

#include "platform/report/report_band.h"
#include "platform/report/text_measure.h"

#include <algorithm>

namespace costrel::reports {

namespace {

bool rightAligned(const report::Label& label)
{
    return (label.alignment & Qt::AlignRight) != 0;
}

} // namespace

// The geometry is recorded at construction, so restore() works before any explicit record().
LabelRow::LabelRow(std::vector<report::Label*> labels, double gap) : gap_(gap)
{
    for (report::Label* label : labels)
        labels_.emplace_back(label, QRectF());
    record();
}

void LabelRow::record()
{
    for (auto& [label, place] : labels_)
        place = label->geometry;
}

void LabelRow::restore()
{
    for (auto& [label, place] : labels_)
        label->geometry = place;
}

void LabelRow::fit(double leftMargin)
{
    for (auto& [label, place] : labels_) {
        // Only right-aligned labels with text are widened here; left-aligned ones keep their width
        // and can only be cut in the sweep below.
        if (label->caption().isEmpty() || !rightAligned(*label))
            continue;
        const double needed = report::textWidth(label->font(), label->caption());
        if (needed > label->geometry.width())
            label->geometry.setLeft(label->geometry.right() - needed);
    }
    // From the right: each shown label ends a gap before the nearest shown label to its right.
    double limit = 0;
    bool bounded = false;
    for (auto it = labels_.rbegin(); it != labels_.rend(); ++it) {
        report::Label& label = *it->first;
        // Empty or zero-width labels neither move nor set a limit for the labels to their left.
        if (label.caption().isEmpty() || label.geometry.width() <= 0)
            continue;
        // With a gap of 6 and a right neighbour starting at 100, the limit is 94: a right-aligned
        // label ending at 110 moves to end at 94, and a left-aligned one is cut to end at 94,
        // though never before its own left edge.
        if (bounded && label.geometry.right() > limit) {
            if (rightAligned(label))
                label.geometry.moveRight(limit);
            else
                label.geometry.setRight(std::max(label.geometry.left(), limit));
        }
        // A label pushed past the left margin starts at the margin and keeps its right edge, but
        // is never narrower than zero.
        if (label.geometry.left() < leftMargin) {
            const double right = label.geometry.right();
            label.geometry.setLeft(leftMargin);
            label.geometry.setRight(std::max(leftMargin, right));
        }
        limit = label.geometry.left() - gap_;
        bounded = true;
    }
}

} // namespace costrel::reports
