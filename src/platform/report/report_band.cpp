/*
 * Builds a band's elements and keeps auto-sized labels fitted to their text. Each add function
 * hands a new element to adopt, which sets its geometry and stores it in the band, then fills in
 * the report font and content; setCaption, setFont and setAutoSize each refit the label when
 * auto-size is on.
 */
#include "platform/report/report_band.h"

#include "platform/report/text_measure.h"

namespace costrel::report {

void Label::setCaption(const QString& caption)
{
    caption_ = caption;
    fitToCaption();
}

void Label::setFont(const QFont& font)
{
    font_ = resolvedFont(font);
    fitToCaption();
}

void Label::setAutoSize(bool on)
{
    autoSize_ = on;
    fitToCaption();
}

void Label::fitToCaption()
{
    if (!autoSize_)
        return;
    const double width = textWidth(font_, caption_);
    // The right edge is read before resizing: a right-aligned label 100 wide ending at 300 whose
    // text measures 60 still ends at 300, now starting at 240.
    const double right = geometry.right();
    geometry.setWidth(width);
    // The height becomes one line of the label's font.
    geometry.setHeight(lineHeight(font_));
    if (alignment & Qt::AlignRight)
        geometry.moveRight(right);
}

template <class T> T& Band::adopt(std::unique_ptr<T> element, const QRectF& geometry)
{
    element->geometry = geometry;
    // The reference is taken before the move; the unique_ptr is emptied but the object itself
    // stays where it is.
    T& ref = *element;
    elements_.push_back(std::move(element));
    return ref;
}

Label& Band::addLabel(const QString& name, const QRectF& geometry, const QString& caption)
{
    Label& label = adopt(std::make_unique<Label>(name), geometry);
    // New labels start without auto-size, so setting font and caption here does not resize them.
    label.setFont(reportFont());
    label.setCaption(caption);
    return label;
}

TextBlock& Band::addTextBlock(const QString& name, const QRectF& geometry, const QString& text)
{
    TextBlock& block = adopt(std::make_unique<TextBlock>(name), geometry);
    block.font = reportFont();
    block.text = text;
    return block;
}

Shape& Band::addShape(const QString& name, Shape::Kind kind, const QRectF& geometry)
{
    Shape& shape = adopt(std::make_unique<Shape>(name), geometry);
    shape.kind = kind;
    return shape;
}

Picture& Band::addPicture(const QString& name, const QRectF& geometry, const QImage& image)
{
    Picture& picture = adopt(std::make_unique<Picture>(name), geometry);
    picture.image = image;
    return picture;
}

Element* Band::find(const QString& name) const
{
    for (const auto& element : elements_) {
        if (element->name == name)
            return element.get();
    }
    return nullptr;
}

} // namespace costrel::report
