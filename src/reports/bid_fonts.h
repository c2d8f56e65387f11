#pragma once

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QWidget;

namespace costrel::dataset {
class TableComponent;
}
namespace costrel::data {
struct MainState;
}

namespace costrel::reports {

// One of the bid template's font slots ("F1" to "F6"): the face, style, size and colour kept in the
// template record.
struct BidFont {
    QFont font;
    QColor color;
};

// The bid template fonts as the bid document and its edits use them, and the dialog "Specify bid
// document fonts" that chooses the six fonts of the current template.
class TSpecifyFonts : public QDialog {
    Q_OBJECT
public:
    // Asks for a font starting from the stored one; nothing when the user cancels.
    using FontChooser = std::function<std::optional<BidFont>(const BidFont& stored, QWidget* parent)>;

    TSpecifyFonts(data::MainState& state, dataset::TableComponent& templates, QWidget* parent = nullptr);

    // Places the dialog with its bottom-right corner on the editor's and shows it modally; while
    // it is open it is only restored.
    void ShowDialog(int top, int height, int left, int width);

    // Chooses the font of one slot ("F1" to "F6"): the chooser opens with the stored font; an
    // unsupported choice shows "Unsupported font; Choose another" and asks again; OK writes the
    // face, the bold and italic bits, the size, the colour and a new UPDATE at once. Cancel leaves
    // the record as it was, also when the stored font is itself unsupported. True when written.
    bool ChooseSlotFont(const QString& slot);

    void setFontChooser(FontChooser chooser) { chooser_ = std::move(chooser); }
    static std::optional<BidFont> RunFontChooser(const BidFont& stored, QWidget* parent);

    QLabel* StatusPanel = nullptr;
    QPushButton* Done = nullptr;
    bool OpenFlag = false;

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

private:
    data::MainState& state_;
    dataset::TableComponent& templates_;
    FontChooser chooser_;
};

// "Specify bid document shape colors": the colour of the template's colour bars (BIDFID).
class TSpecifyColors : public QDialog {
    Q_OBJECT
public:
    TSpecifyColors(data::MainState& state, dataset::TableComponent& templates, QWidget* parent = nullptr);

    // Placed like the fonts dialog; the picker starts from the template's BIDFID.
    void ShowColorPicker(int top, int height, int left, int width);
    // Stores the picked colour in the template with a new UPDATE and closes.
    void DoneClick();

    QColor color() const { return color_; }
    void setColor(const QColor& color);

    QPushButton* Picker = nullptr;
    QPushButton* Done = nullptr;
    bool OpenFlag = false;

private:
    data::MainState& state_;
    dataset::TableComponent& templates_;
    QColor color_;
};

// The colour a caption takes on a swatch of the given colour: black on light colours, white on dark
// ones, whichever stands out more.
QColor CaptionColorOn(const QColor& swatch);

// Windows colour values (red in the low byte) to and from colours.
QColor ColorFromStoredValue(std::int64_t value);
std::int64_t StoredValueOfColor(const QColor& color);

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
