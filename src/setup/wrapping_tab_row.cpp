/*
 * Draws a tab strip whose tabs wrap onto as many lines as the widget's width needs, and turns
 * clicks, arrow keys and tooltip requests into tab choices. No positions are kept: tabRect,
 * lineOf, lineCount, heightForWidth, tabAt and painting all recompute the layout through layOut
 * from the captions, the present font and a width. So a resize only needs a repaint, and a font or
 * style change only needs updateGeometry. The chosen index current_ is the only selection state.
 * It is -1 while there are no tabs and becomes 0 silently when the first tab is added. After that,
 * setCurrentIndex is the only path that changes it and emits currentChanged.
 */
#include "setup/wrapping_tab_row.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QToolTip>

#include <algorithm>

namespace costrel::setup {

namespace {

// Room around a caption inside its tab.
constexpr int SidePadding = 12;
// With these paddings a tab is the font height plus 10 pixels high; for a font height of 16,
// tabHeight gives 26.
constexpr int TopAndBottomPadding = 5;

} // namespace

WrappingTabRow::WrappingTabRow(QWidget* parent) : QWidget(parent)
{
    // The row takes focus only by the Tab key, not by a click, so the arrow keys reach
    // keyPressEvent once it has been tabbed into.
    setFocusPolicy(Qt::TabFocus);
    // The height is not stretched by layouts; it follows heightForWidth, since hasHeightForWidth
    // is true.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

int WrappingTabRow::addTab(const QString& caption, const QString& hint)
{
    tabs_.push_back({caption, hint});
    // The first tab added becomes the chosen one without currentChanged being emitted.
    if (current_ < 0)
        current_ = 0;
    // A new caption can push a tab onto a further line, so the height the layout must give can
    // change.
    updateGeometry();
    update();
    return count() - 1;
}

QString WrappingTabRow::tabText(int index) const
{
    // Any out-of-range index, including the -1 of tabAt, gives an empty string.
    return index >= 0 && index < count() ? tabs_[static_cast<size_t>(index)].caption : QString();
}

QString WrappingTabRow::tabToolTip(int index) const
{
    // event relies on the empty result for -1 to hide the tooltip when no tab is under the
    // pointer.
    return index >= 0 && index < count() ? tabs_[static_cast<size_t>(index)].hint : QString();
}

void WrappingTabRow::setCurrentIndex(int index)
{
    // Out-of-range indexes and the present choice are ignored, so currentChanged fires only on a
    // real change and the choice can never go back to -1 here.
    if (index < 0 || index >= count() || index == current_)
        return;
    current_ = index;
    update();
    emit currentChanged(index);
}

int WrappingTabRow::tabHeight() const
{
    return fontMetrics().height() + 2 * TopAndBottomPadding;
}

// Tabs flow left to right and start a new line where the next caption would not fit; then each
// line's spare width is shared out among its tabs so that every line ends at the right edge.
std::vector<WrappingTabRow::Placed> WrappingTabRow::layOut(int width) const
{
    // One entry per tab, in tab order; each is filled in by the loop below and then widened by
    // closeLine.
    std::vector<Placed> placed(tabs_.size());
    const QFontMetrics metrics = fontMetrics();
    const int height = tabHeight();
    size_t lineStart = 0;
    int x = 0, line = 0;
    // Shares the line's spare width among its tabs by rounding cumulative shares. For width 300,
    // three tabs ending at x = 290 and spare 10, the extras are 3, 3 and 4. Shift moves each tab
    // right by the extras of the tabs before it.
    auto closeLine = [&](size_t end) {
        const int tabsOnLine = static_cast<int>(end - lineStart);
        if (tabsOnLine == 0)
            return;
        // A lone tab wider than the whole width gets no extra and is not shrunk, so it runs past
        // the right edge.
        const int spare = std::max(0, width - x);
        int shift = 0;
        for (size_t i = lineStart; i < end; ++i) {
            const int k = static_cast<int>(i - lineStart);
            const int extra = spare * (k + 1) / tabsOnLine - spare * k / tabsOnLine;
            placed[i].rect.translate(shift, 0);
            placed[i].rect.setWidth(placed[i].rect.width() + extra);
            shift += extra;
        }
    };
    for (size_t i = 0; i < tabs_.size(); ++i) {
        const int w = metrics.horizontalAdvance(tabs_[i].caption) + 2 * SidePadding;
        // The x > 0 test puts a caption wider than the width alone on its line instead of opening
        // an empty line before it.
        if (x > 0 && x + w > width) {
            closeLine(i);
            lineStart = i;
            x = 0;
            ++line;
        }
        // The top of a tab is its line number times the common tab height.
        placed[i] = {QRect(x, line * height, w, height), line};
        x += w;
    }
    // The last line is stretched too; with no tabs, closeLine sees zero tabs and returns.
    closeLine(tabs_.size());
    return placed;
}

QRect WrappingTabRow::tabRect(int index) const
{
    if (index < 0 || index >= count())
        return {};
    // The whole layout is recomputed at the present width for each call.
    return layOut(width())[static_cast<size_t>(index)].rect;
}

int WrappingTabRow::lineOf(int index) const
{
    if (index < 0 || index >= count())
        return -1;
    return layOut(width())[static_cast<size_t>(index)].line;
}

int WrappingTabRow::lineCount() const
{
    // Lines are numbered from 0, so the count is the last tab's line plus one.
    return tabs_.empty() ? 0 : layOut(width()).back().line + 1;
}

int WrappingTabRow::heightForWidth(int width) const
{
    // An empty row keeps the height of one tab rather than collapsing.
    if (tabs_.empty())
        return tabHeight();
    return (layOut(width).back().line + 1) * tabHeight();
}

QSize WrappingTabRow::sizeHint() const
{
    // Before the widget has a width, 400 is used both as the hinted width and as the width to
    // compute the height for.
    return {width() > 0 ? width() : 400, heightForWidth(width() > 0 ? width() : 400)};
}

QSize WrappingTabRow::minimumSizeHint() const
{
    // Any width is acceptable since tabs wrap; only the height depends on the present width.
    return {0, heightForWidth(width())};
}

int WrappingTabRow::tabAt(const QPoint& position) const
{
    // The rectangles of one line follow each other end to end, so at most one contains a point;
    // gaps and outside points give -1.
    const std::vector<Placed> placed = layOut(width());
    for (size_t i = 0; i < placed.size(); ++i)
        if (placed[i].rect.contains(position))
            return static_cast<int>(i);
    return -1;
}

bool WrappingTabRow::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        // Qt delivers ToolTip events as QHelpEvent, so the cast holds.
        auto* help = static_cast<QHelpEvent*>(event);
        const QString hint = tabToolTip(tabAt(help->pos()));
        if (hint.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), hint, this);
        // The event is consumed so that QWidget's own tooltip handling does not show the
        // widget-wide tooltip as well.
        return true;
    }
    // A new font or style changes caption widths and tab height, so the line count and height hint
    // may change.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        updateGeometry();
    return QWidget::event(event);
}

void WrappingTabRow::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    const std::vector<Placed> placed = layOut(width());
    // Zero when there are no tabs; then the drawing loops below paint nothing.
    const int lastLine = placed.empty() ? 0 : placed.back().line;
    // The chosen tab is painted last, so that its raised edges lie over its neighbours'.
    auto paintTab = [&](size_t i) {
        QStyleOptionTab option;
        option.initFrom(this);
        // The tab shape opens downwards, onto a page under the row.
        option.shape = QTabBar::RoundedNorth;
        option.rect = placed[i].rect;
        option.text = tabs_[i].caption;
        option.row = placed[i].line;
        const bool chosen = static_cast<int>(i) == current_;
        option.state.setFlag(QStyle::State_Selected, chosen);
        option.state.setFlag(QStyle::State_HasFocus, chosen && hasFocus());
        // Hover is never drawn.
        option.state.setFlag(QStyle::State_MouseOver, false);
        // Beginning and End are decided per line, so each wrapped line gets its own rounded ends.
        const bool first = i == 0 || placed[i - 1].line != placed[i].line;
        const bool last = i + 1 == placed.size() || placed[i + 1].line != placed[i].line;
        option.position = first && last ? QStyleOptionTab::OnlyOneTab
                          : first       ? QStyleOptionTab::Beginning
                          : last        ? QStyleOptionTab::End
                                        : QStyleOptionTab::Middle;
        // Only the bottom line touches the page below; the others sit on the line under them.
        if (placed[i].line != lastLine)
            option.documentMode = true;
        // A chosen tab is drawn a little larger than its place; it must not cover the line below.
        painter.setClipRect(QRect(0, placed[i].rect.top(), width(), placed[i].rect.height()));
        // The clip set above stays on the painter until the next tab sets its own.
        painter.drawControl(QStyle::CE_TabBarTab, option);
    };
    // All tabs but the chosen one are painted in the first pass.
    for (size_t i = 0; i < placed.size(); ++i)
        if (static_cast<int>(i) != current_)
            paintTab(i);
    // current_ is -1 only while there are no tabs.
    if (current_ >= 0 && current_ < count())
        paintTab(static_cast<size_t>(current_));
}

void WrappingTabRow::mousePressEvent(QMouseEvent* event)
{
    // Only the left button chooses a tab; other buttons go to QWidget.
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // A press outside every tab gives -1 and leaves the choice as it is.
    const int index = tabAt(event->position().toPoint());
    if (index >= 0)
        setCurrentIndex(index);
}

void WrappingTabRow::keyPressEvent(QKeyEvent* event)
{
    if (count() > 0 && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
        const int step = event->key() == Qt::Key_Right ? 1 : -1;
        // The step wraps around: with 5 tabs and tab 0 chosen, Left gives (0 - 1 + 5) % 5 = 4.
        // When count() > 0, current_ is already at least 0.
        setCurrentIndex((current_ + step + count()) % count());
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace costrel::setup
