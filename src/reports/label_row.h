#pragma once

// A row of labels, left to right, whose figures may outgrow the columns they were laid out for.
#include <QRectF>

#include <utility>
#include <vector>

namespace costrel::report {
class Label;
}

namespace costrel::reports {

// Once captions are set, fit() makes every label wide enough for its text: a right-aligned figure
// grows leftward, keeping its right edge. A label it would run into moves left when it is
// right-aligned too, or is cut short when it is left-aligned (a name or description), so no
// figure is clipped and none overlaps another; nothing passes the left margin. restore() puts
// every label back where it was recorded, before the next row's captions.
class LabelRow {
public:
    LabelRow() = default;
    explicit LabelRow(std::vector<report::Label*> labels, double gap = 6);

    // Notes each label's place as laid out; restore() returns to it.
    void record();
    void restore();
    void fit(double leftMargin = 0);

private:
    std::vector<std::pair<report::Label*, QRectF>> labels_;
    double gap_ = 6;
};

} // namespace costrel::reports
