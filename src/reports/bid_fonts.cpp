#include "reports/bid_fonts.h"

#include "platform/dataset/table_component.h"

#include <QPalette>
#include <QWidget>

namespace costrel::reports {

namespace {

constexpr int BoldStyle = 1;
constexpr int ItalicStyle = 2;

// Colours are stored as Windows colour values: red in the low byte, then green, then blue.
QColor colorFromStoredValue(std::int64_t value)
{
    const auto bgr = static_cast<quint32>(value);
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

} // namespace

void TSpecifyFonts::LoadBidFont(const dataset::TableComponent& bidTemplates, const QString& slot,
                                BidFont& font)
{
    const bool hasRecord = bidTemplates.isOpen() && !bidTemplates.isEmpty();
    auto text = [&](const char* suffix) {
        return hasRecord ? bidTemplates.text(slot + QLatin1String(suffix)).trimmed() : QString();
    };
    auto integer = [&](const char* suffix) {
        return hasRecord ? bidTemplates.integer(slot + QLatin1String(suffix)) : std::int64_t{0};
    };

    const QString name = text("NAME");
    const std::int64_t style = integer("STYLE");
    const std::int64_t size = integer("SIZE");
    font.font.setFamily(name.isEmpty() ? QStringLiteral("Arial") : name);
    font.font.setBold((style & BoldStyle) != 0);
    font.font.setItalic((style & ItalicStyle) != 0);
    // A negative size would make Qt complain and keep the old size; it gets the default as 0 does.
    font.font.setPointSize(size > 0 ? static_cast<int>(size) : 10);
    font.color = colorFromStoredValue(integer("COLOR"));
}

void TSpecifyFonts::LoadBidFont(const dataset::TableComponent& bidTemplates, const QString& slot,
                                QWidget& control)
{
    BidFont font{control.font(), {}};
    LoadBidFont(bidTemplates, slot, font);
    control.setFont(font.font);
    QPalette palette = control.palette();
    palette.setColor(QPalette::Text, font.color);
    palette.setColor(QPalette::WindowText, font.color);
    control.setPalette(palette);
}

void TSpecifyFonts::LoadBidDocumentFonts(const dataset::TableComponent& bidTemplates, QWidget& window)
{
    static const struct {
        const char* control;
        const char* slot;
    } uses[] = {
        {"DBEdit33", "F6"}, {"DBMemo1", "F3"}, {"DBMemo2", "F4"}, {"DBEdit31", "F5"}, {"DBEdit32", "F5"}};
    for (const auto& use : uses)
        if (auto* control = window.findChild<QWidget*>(QLatin1String(use.control)))
            LoadBidFont(bidTemplates, QLatin1String(use.slot), *control);
}

} // namespace costrel::reports
