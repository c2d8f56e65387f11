#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QWidget;

namespace costrel::dataset {
class TableComponent;
}

namespace costrel::reports {

// One of the bid template's font slots ("F1" to "F6"): the face, style, size and colour kept in the
// template record.
struct BidFont {
    QFont font;
    QColor color;
};

// The bid template fonts as the bid document and its edits use them.
class TSpecifyFonts {
public:
    // Reads the slot's four fields (NAME, STYLE, SIZE, COLOR after the slot text) of the template
    // record current in bidTemplates into font. An empty face gives "Arial", a size that is not
    // positive gives 10, the style adds 1 for bold and 2 for italic, the colour is a stored Windows
    // colour value. A closed or empty template table reads like a blank record, so the edits get the
    // default font rather than whatever they had.
    static void LoadBidFont(const dataset::TableComponent& bidTemplates, const QString& slot, BidFont& font);

    // The same, applied to a control: its font and its text colour.
    static void LoadBidFont(const dataset::TableComponent& bidTemplates, const QString& slot,
                            QWidget& control);

    // The bid document's edits: "F6" the bid title edit, "F3" the project description memo, "F4" the
    // terms memo, "F5" both signature edits. Controls not found under window are left out.
    static void LoadBidDocumentFonts(const dataset::TableComponent& bidTemplates, QWidget& window);
};

// Whether a font name may be used on a bid document: names shorter than 7 characters always may;
// longer ones may not hold "@" or "-" anywhere, "MS" or "PM" before their last two characters, or
// the word "Unicode" (any case) before their last seven. So "Comic Sans MS" and "Lucida Sans
// Unicode" pass, "MS Sans Serif" and "Arial Unicode MS" do not.
bool IsUnsupportedFontName(const QString& name);

// The name rule, plus the script: a font installed here that does not cover Latin text (a symbol
// font) may not be used. A face that is not installed is judged by its name alone, since Qt
// prints it in a Latin substitute.
bool IsUnsupportedFont(const QFont& font);

} // namespace costrel::reports
