// The dialogs "Specify bid document fonts" and "Specify bid document shape colors".
#include "data/main_state.h"
#include "data/update_stamp.h"
#include "platform/dataset/table_component.h"
#include "platform/widgets/buttonless_title.h"
#include "platform/widgets/failure_guard.h"
#include "platform/widgets/stepped_spin_box.h"
#include "reports/bid_fonts.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace costrel::reports {

namespace {

// Bounds of the point sizes the font chooser offers; a stored size outside them is shown clamped.
constexpr int SmallestSize = 4;
constexpr int LargestSize = 14;

// Shows a dialog modally with its bottom-right corner on the editor's; while it is open it is only
// restored from a minimised state.
void showAtCorner(QDialog& dialog, bool& openFlag, int top, int height, int left, int width,
                  const std::function<void()>& prepare)
{
    // A second call while the dialog's exec loop runs only brings the window back, so the dialog
    // is not run twice at once.
    if (openFlag) {
        if (dialog.isMinimized())
            dialog.showNormal();
        return;
    }
    dialog.adjustSize();
    // Bottom-right corner on the editor's: with left 100 and width 800, a dialog 300 wide lands at
    // x = 600.
    dialog.move(left + width - dialog.width(), top + height - dialog.height());
    // The flag stays true for the length of exec and goes back to its earlier value when this
    // returns, even by an exception.
    const QScopedValueRollback open(openFlag, true);
    // prepare runs after placing and before the modal loop, so the dialog opens with fresh
    // contents.
    prepare();
    dialog.exec();
}

void showColor(QPushButton& button, const QColor& color)
{
    // The caption colour comes from CaptionColorOn, so the button text stays readable on the
    // swatch.
    button.setStyleSheet(
        QStringLiteral("background-color: %1; color: %2").arg(color.name(), CaptionColorOn(color).name()));
}

// The font dialog: face, style, size 4 to 14 points and colour. Underline and strike-out are
// offered as the font dialog always offered them; they are never stored.
class FontChooserDialog : public QDialog {
public:
    // color_ holds the colour between the picker and chosen(); it starts from the stored slot
    // colour.
    FontChooserDialog(const BidFont& stored, QWidget* parent) : QDialog(parent), color_(stored.color)
    {
        setWindowTitle(QStringLiteral("Font"));
        face_ = new QFontComboBox(this);
        face_->setFontFilters(QFontComboBox::ScalableFonts);
        face_->setCurrentFont(stored.font);
        auto* size = new widgets::SteppedSpinBox(SmallestSize, LargestSize, SmallestSize, LargestSize, this);
        size->setCaption(QStringLiteral("Size"));
        size_ = size;
        // A stored size of 20 is shown as 14 and one of 2 as 4; the record itself is untouched
        // until OK.
        size_->setValue(std::clamp(stored.font.pointSize(), SmallestSize, LargestSize));
        bold_ = new QCheckBox(QStringLiteral("Bold"), this);
        bold_->setChecked(stored.font.bold());
        italic_ = new QCheckBox(QStringLiteral("Italic"), this);
        italic_->setChecked(stored.font.italic());
        // Underline and strike-out start unchecked whatever the stored font has.
        underline_ = new QCheckBox(QStringLiteral("Underline"), this);
        strikeOut_ = new QCheckBox(QStringLiteral("Strikeout"), this);
        colorButton_ = new QPushButton(QStringLiteral("Color"), this);
        showColor(*colorButton_, color_);
        connect(colorButton_, &QPushButton::clicked, this, widgets::guarded([this] {
                    // An invalid colour means the picker was cancelled, so the previous colour and
                    // swatch stay.
                    const QColor chosen = QColorDialog::getColor(color_, this);
                    if (chosen.isValid()) {
                        color_ = chosen;
                        showColor(*colorButton_, color_);
                    }
                }));
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        auto* form = new QFormLayout(this);
        form->addRow(QStringLiteral("Font:"), face_);
        form->addRow(QStringLiteral("Size:"), size_);
        auto* styles = new QGridLayout;
        styles->addWidget(bold_, 0, 0);
        styles->addWidget(italic_, 0, 1);
        styles->addWidget(underline_, 1, 0);
        styles->addWidget(strikeOut_, 1, 1);
        form->addRow(QStringLiteral("Style:"), styles);
        form->addRow(QStringLiteral("Color:"), colorButton_);
        form->addRow(buttons);
    }

    BidFont chosen() const
    {
        QFont font = face_->currentFont();
        // The size comes from the spin box, so a chosen font is always 4 to 14 points.
        font.setPointSize(size_->value());
        font.setBold(bold_->isChecked());
        font.setItalic(italic_->isChecked());
        font.setUnderline(underline_->isChecked());
        font.setStrikeOut(strikeOut_->isChecked());
        return {font, color_};
    }

private:
    QFontComboBox* face_;
    QSpinBox* size_;
    QCheckBox *bold_, *italic_, *underline_, *strikeOut_;
    QPushButton* colorButton_;
    QColor color_;
};

} // namespace

// chooser_ starts as RunFontChooser; setFontChooser can put another chooser in its place.
TSpecifyFonts::TSpecifyFonts(data::MainState& state, dataset::TableComponent& templates, QWidget* parent)
    : QDialog(parent), state_(state), templates_(templates), chooser_(&TSpecifyFonts::RunFontChooser)
{
    setWindowTitle(QStringLiteral("Specify bid document fonts"));
    setWindowFlags(Qt::Dialog);
    auto* layout = new QVBoxLayout(this);
    const struct {
        const char* caption;
        const char* slot;
    } buttons[] = {{"Select headings font", "F1"},
                   {"Select headings data font", "F2"},
                   {"Select project description font", "F3"},
                   {"Select terms font", "F4"},
                   {"Select signature font", "F5"},
                   {"Select title font", "F6"}};
    // Each button carries its slot text and is named after it (F1Button to F6Button); a click
    // hands the slot to ChooseSlotFont.
    for (const auto& b : buttons) {
        auto* button = new QPushButton(QLatin1String(b.caption), this);
        const QString slot = QLatin1String(b.slot);
        button->setObjectName(slot + QStringLiteral("Button"));
        connect(button, &QPushButton::clicked, this,
                widgets::guarded([this, slot] { ChooseSlotFont(slot); }));
        layout->addWidget(button);
    }
    Done = new QPushButton(QStringLiteral("Done"), this);
    connect(Done, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(Done);
    StatusPanel = new QLabel(this);
    StatusPanel->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(StatusPanel);
    // However the dialog finishes, OpenFlag is cleared, so the next ShowDialog runs it again
    // instead of only restoring it.
    connect(this, &QDialog::finished, this, widgets::guarded([this] { OpenFlag = false; }));
    // No close box: "Done" closes it.
    widgets::UseButtonlessTitleBar(*this);
}

std::optional<BidFont> TSpecifyFonts::RunFontChooser(const BidFont& stored, QWidget* parent)
{
    FontChooserDialog dialog(stored, parent);
    // Cancelling or closing the chooser gives nothing, which ChooseSlotFont takes as no change.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.chosen();
}

void TSpecifyFonts::ShowDialog(int top, int height, int left, int width)
{
    // The status line from a previous visit is cleared before each opening.
    showAtCorner(*this, OpenFlag, top, height, left, width, [this] { StatusPanel->clear(); });
}

bool TSpecifyFonts::ChooseSlotFont(const QString& slot)
{
    // The loop ends only on cancel or on a supported choice.
    for (;;) {
        // The stored font is reread on each round, so after a refused face the chooser reopens
        // with the stored font, not the refused one.
        BidFont stored{QFont(), Qt::black};
        LoadBidFont(templates_, slot, stored);
        const std::optional<BidFont> chosen = chooser_(stored, this);
        if (!chosen)
            return false;
        if (IsUnsupportedFont(chosen->font)) {
            StatusPanel->setText(QStringLiteral("Unsupported font; Choose another"));
            continue;
        }
        StatusPanel->clear();
        // Style bits: bold 1, italic 2, so bold italic stores 3; LoadBidFont reads the same bits
        // back.
        const int style = (chosen->font.bold() ? 1 : 0) | (chosen->font.italic() ? 2 : 0);
        // All four slot fields and the UPDATE stamp are set between edit and post, so they go into
        // the record together.
        templates_.edit();
        templates_.setText(slot + QStringLiteral("NAME"), chosen->font.family());
        templates_.setInteger(slot + QStringLiteral("STYLE"), style);
        templates_.setInteger(slot + QStringLiteral("SIZE"), chosen->font.pointSize());
        templates_.setInteger(slot + QStringLiteral("COLOR"), StoredValueOfColor(chosen->color));
        templates_.setNumber(QStringLiteral("UPDATE"), data::CurrentUpdateStamp(state_.NoDaylightSaving));
        templates_.post();
        templates_.refresh();
        return true;
    }
}

QColor CaptionColorOn(const QColor& swatch)
{
    // Relative luminance as the contrast of printed and shown text is reckoned: each channel made
    // linear, then weighted by how bright the eye finds it.
    auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    const double luminance =
        0.2126 * linear(swatch.redF()) + 0.7152 * linear(swatch.greenF()) + 0.0722 * linear(swatch.blueF());
    // Contrast with black (luminance + 0.05) / 0.05 against white 1.05 / (luminance + 0.05).
    const double withBlack = (luminance + 0.05) / 0.05;
    const double withWhite = 1.05 / (luminance + 0.05);
    // Ties go to black. Mid grey 128,128,128 has luminance about 0.216, giving 5.3 against black
    // and 3.9 against white, so it gets black.
    return withBlack >= withWhite ? QColor(Qt::black) : QColor(Qt::white);
}

TSpecifyColors::TSpecifyColors(data::MainState& state, dataset::TableComponent& templates, QWidget* parent)
    : QDialog(parent), state_(state), templates_(templates)
{
    setWindowTitle(QStringLiteral("Specify bid document shape colors"));
    setWindowFlags(Qt::Dialog);
    auto* layout = new QVBoxLayout(this);
    Picker = new QPushButton(QStringLiteral("Color bar color"), this);
    // The picker opens on color_, which ShowColorPicker loaded from BIDFID.
    connect(Picker, &QPushButton::clicked, this, widgets::guarded([this] {
                const QColor chosen = QColorDialog::getColor(color_, this);
                if (chosen.isValid())
                    setColor(chosen);
            }));
    Done = new QPushButton(QStringLiteral("Done"), this);
    // Only Done stores the colour; the dialog ending any other way leaves BIDFID as it was.
    connect(Done, &QPushButton::clicked, this, widgets::guarded([this] { DoneClick(); }));
    layout->addWidget(Picker);
    layout->addWidget(Done);
    connect(this, &QDialog::finished, this, widgets::guarded([this] { OpenFlag = false; }));
    widgets::UseButtonlessTitleBar(*this);
}

// Keeps the colour and its swatch on the picker button in step.
void TSpecifyColors::setColor(const QColor& color)
{
    color_ = color;
    showColor(*Picker, color_);
}

void TSpecifyColors::ShowColorPicker(int top, int height, int left, int width)
{
    showAtCorner(*this, OpenFlag, top, height, left, width, [this] {
        const bool hasTemplate = templates_.isOpen() && !templates_.isEmpty();
        // Without an open, non-empty template the picker starts from stored value 0, which
        // ColorFromStoredValue turns into black.
        setColor(ColorFromStoredValue(hasTemplate ? templates_.integer(QStringLiteral("BIDFID")) : 0));
    });
}

void TSpecifyColors::DoneClick()
{
    // With no template to write to, the picked colour is dropped but the dialog still closes.
    if (templates_.isOpen() && !templates_.isEmpty()) {
        templates_.edit();
        templates_.setInteger(QStringLiteral("BIDFID"), StoredValueOfColor(color_));
        templates_.setNumber(QStringLiteral("UPDATE"), data::CurrentUpdateStamp(state_.NoDaylightSaving));
        templates_.post();
        templates_.refresh();
    }
    accept();
}

} // namespace costrel::reports
