#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace costrel::report {

class PrintContext;

// Elements of a band; geometry is relative to the band's top-left corner, in 1/96 inch.
class Element {
public:
    explicit Element(QString name) : name(std::move(name)) {}
    virtual ~Element() = default;

    QString name;
    QRectF geometry;
    bool enabled = true;
};

// A one-line or word-wrapped caption.
class Label : public Element {
public:
    using Element::Element;

    // Sets the caption; an auto-sized label takes the width of its text, a right-aligned one keeping
    // its right edge, so band events can place labels by their width at once.
    void setCaption(const QString& caption);
    const QString& caption() const { return caption_; }
    void setFont(const QFont& font);
    const QFont& font() const { return font_; }
    void setAutoSize(bool on);
    bool autoSize() const { return autoSize_; }

    QColor color = Qt::black;
    Qt::Alignment alignment = Qt::AlignLeft;
    bool wordWrap = false; // fixed width; lines beyond the height are not printed

private:
    void fitToCaption();

    QString caption_;
    QFont font_;
    bool autoSize_ = false;
};

// Multi-line text (a memo) with fixed tab stops. When stretch is on, the band grows with the text
// and, at a page end, the text continues on the next page at a line boundary.
class TextBlock : public Element {
public:
    using Element::Element;

    QString text;
    QFont font;
    QColor color = Qt::black;
    std::vector<double> tabStops;
    double tabInterval = 48;
    bool stretch = true;
    // Left, centred or right; lines broken at tabs always start at their tab stops.
    Qt::Alignment alignment = Qt::AlignLeft;
};

class Shape : public Element {
public:
    enum class Kind { Rectangle, HorizontalLine, VerticalLine };
    using Element::Element;

    Kind kind = Kind::Rectangle;
    double penWidth = 1;
    bool dashed = false;
    QColor color = Qt::black;
    QColor fill; // invalid: not filled
    // A guide drawn in the preview only; it never goes to paper, e-mail or PDF.
    bool screenOnly = false;
};

class Picture : public Element {
public:
    using Element::Element;
    QImage image;
};

enum class BandKind {
    PageHeader,
    Title,
    Detail,
    SubDetail,
    GroupHeader,
    GroupFooter,
    Child,
    Summary,
    Strings,
    PageFooter
};

// A band: a strip of the page width holding elements. Its events run before it prints (they may
// change captions, fonts, geometry and the band's height, read the print position, ask for a new
// page, or return false to suppress the band) and after it printed.
class Band {
public:
    Band(QString name, BandKind kind, double height) : name(std::move(name)), kind(kind), height(height) {}

    Label& addLabel(const QString& name, const QRectF& geometry, const QString& caption = QString());
    TextBlock& addTextBlock(const QString& name, const QRectF& geometry, const QString& text = QString());
    Shape& addShape(const QString& name, Shape::Kind kind, const QRectF& geometry);
    Picture& addPicture(const QString& name, const QRectF& geometry, const QImage& image);

    Element* find(const QString& name) const;
    Label* label(const QString& name) const { return dynamic_cast<Label*>(find(name)); }
    const std::vector<std::unique_ptr<Element>>& elements() const { return elements_; }

    QString name;
    BandKind kind;
    double height;
    bool enabled = true;
    bool alignToBottom = false; // printed against the lowest point above the page footer
    bool forceNewPage = false;  // starts a new page unless the page holds nothing yet
    Band* child = nullptr;      // printed right after this band (a chain)

    std::function<bool(Band&, PrintContext&)> beforePrint; // false: suppressed, takes no space
    std::function<void(Band&, PrintContext&)> afterPrint;

private:
    template <class T> T& adopt(std::unique_ptr<T> element, const QRectF& geometry);

    std::vector<std::unique_ptr<Element>> elements_;
};

} // namespace costrel::report
