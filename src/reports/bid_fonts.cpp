/*
 * Reads and writes the bid template's font slots and colours, and judges which font faces a bid
 * document may use. Colours go to and from stored integers in Windows byte order, the LoadBidFont
 * overloads turn a slot's fields into a BidFont or a control's look, and the name and script
 * checks back the font dialog's refusals.
 */
#include "reports/bid_fonts.h"

#include "platform/dataset/table_component.h"

#include <QFontDatabase>
#include <QPalette>
#include <QWidget>

namespace costrel::reports {

namespace {

// Bits of a slot's STYLE field, the same ones ChooseSlotFont writes.
constexpr int BoldStyle = 1;
constexpr int ItalicStyle = 2;

} // namespace

// Colours are stored as Windows colour values: red in the low byte, then green, then blue.
QColor ColorFromStoredValue(std::int64_t value)
{
    // Only the low 32 bits count and their top byte is ignored: 0x0000FF gives pure red, 0xFF0000
    // pure blue.
    const auto bgr = static_cast<quint32>(value);
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

std::int64_t StoredValueOfColor(const QColor& color)
{
    // Alpha is dropped, so a colour read back is always opaque.
    return std::int64_t(color.red()) | (std::int64_t(color.green()) << 8) |
           (std::int64_t(color.blue()) << 16);
}

void TSpecifyFonts::LoadBidFont(const dataset::TableComponent& bidTemplates, const QString& slot,
                                BidFont& font)
{
    // Without a current record every field reads empty or zero, giving Arial, regular, 10 points,
    // black.
    const bool hasRecord = bidTemplates.hasRecord();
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
    font.color = ColorFromStoredValue(integer("COLOR"));
}

void TSpecifyFonts::LoadBidFont(const dataset::TableComponent& bidTemplates, const QString& slot,
                                QWidget& control)
{
    // Starts from the control's own font, so attributes the slot does not hold stay as the control
    // had them.
    BidFont font{control.font(), {}};
    LoadBidFont(bidTemplates, slot, font);
    control.setFont(font.font);
    QPalette palette = control.palette();
    // Text colours edits and memos and WindowText colours labels; both are set so either kind of
    // control takes the slot colour.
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

bool IsUnsupportedFontName(const QString& name)
{
    const qsizetype length = name.size();
    if (length < 7)
        return false;
    for (qsizetype p = 0; p < length; ++p) {
        const QChar c = name[p];
        if (c == u'@' || c == u'-')
            return true;
        const qsizetype following = length - 1 - p;
        // A pair is checked only where at least two characters follow it, so the "MS" closing
        // "Comic Sans MS" (p = 11, one character after) passes; this test is case-sensitive.
        if (following >= 2) {
            const QStringView pair = QStringView(name).mid(p, 2);
            if (pair == u"MS" || pair == u"PM")
                return true;
        }
        // The word needs seven characters after its start, so "Unicode" ending "Lucida Sans
        // Unicode" (p = 12, six after) passes, while inside "Arial Unicode MS" (p = 6) it is
        // refused.
        if (following >= 7 && QStringView(name).mid(p, 7).compare(u"UNICODE", Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool IsUnsupportedFont(const QFont& font)
{
    const QString family = font.family();
    if (QFontDatabase::hasFamily(family)) {
        const QList<QFontDatabase::WritingSystem> systems = QFontDatabase::writingSystems(family);
        if (!systems.contains(QFontDatabase::Latin))
            return true;
    }
    return IsUnsupportedFontName(family);
}

} // namespace costrel::reports
