#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

#include <vector>

namespace costrel::setup {

// A row of tabs that wraps onto as many lines as its captions need, so that every tab stays in
// sight at the width it is given (a one-line tab bar hides the last ones behind scroll arrows).
// The lines keep their order whichever tab is chosen; each line is stretched to the full width.
// It only shows and picks tabs: the owner shows the chosen page.
class WrappingTabRow : public QWidget {
    Q_OBJECT
public:
    explicit WrappingTabRow(QWidget* parent = nullptr);

    int addTab(const QString& caption, const QString& hint = {});
    int count() const { return static_cast<int>(tabs_.size()); }
    QString tabText(int index) const;
    QString tabToolTip(int index) const;

    int currentIndex() const { return current_; }
    // Chooses a tab; currentChanged is emitted when the choice changes.
    void setCurrentIndex(int index);

    // Where a tab stands at the widget's present width, and on which line (0 the top one).
    QRect tabRect(int index) const;
    int lineOf(int index) const;
    int lineCount() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    void currentChanged(int index);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Tab {
        QString caption;
        QString hint;
    };
    struct Placed {
        QRect rect;
        int line = 0;
    };
    std::vector<Placed> layOut(int width) const;
    int tabHeight() const;
    int tabAt(const QPoint& position) const;

    std::vector<Tab> tabs_;
    int current_ = -1;
};

} // namespace costrel::setup
