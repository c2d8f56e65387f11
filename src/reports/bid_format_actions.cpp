// What the template editor's buttons and boxes do.
#include "data/estimate_data.h"
#include "data/main_state.h"
#include "data/update_stamp.h"
#include "platform/os/exception_text.h"
#include "platform/os/found_file.h"
#include "platform/os/help_opener.h"
#include "platform/widgets/db_grid.h"
#include "platform/widgets/file_dialog.h"
#include "platform/widgets/long_work.h"
#include "platform/widgets/message_box.h"
#include "platform/widgets/radio_group.h"
#include "platform/widgets/screen_fit.h"
#include "reports/bid_fonts.h"
#include "reports/bid_format.h"
#include "reports/bid_logo.h"
#include "reports/page_format.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace costrel::reports {

namespace {

constexpr int DefaultTermsWidth = 550;
// The longest side the preview decodes a picture to, where the scale chosen allows a smaller one.
constexpr int LogoPreviewSide = 2048;

double now(const data::MainState& state)
{
    return data::CurrentUpdateStamp(state.NoDaylightSaving);
}

} // namespace

// When the editor is already open it is only brought forward, so none of the setup below runs
// twice and edits not yet saved in the controls survive a second click.
void TBidFormat::ShowDialog()
{
    if (OpenFlag) {
        if (isMinimized())
            showNormal();
        raise();
        return;
    }
    OpenFlag = true;
    // The stored corner is the frame's, as closing reads it; the window opens whole on the screen.
    const auto& b = state_.BidFormatWindowBounds;
    // The size is set before placing, so the placement can fit the whole window, at this size, on
    // a screen.
    resize(b.width, b.height);
    widgets::PlaceAtStoredCornerOrOver(*this, QPoint(b.left, b.top), widgets::ScreenFit::Whole);
    // An invalid colour, the default-constructed one, leaves the boxes with their style's own
    // background.
    if (EditColor.isValid()) {
        QPalette palette = TextGroup->palette();
        palette.setColor(QPalette::Base, EditColor);
        for (QWidget* w : std::initializer_list<QWidget*>{TextGroup, LastFile, TemplateGrid})
            w->setPalette(palette);
    }
    // Hints are for beginners only; each control keeps its own to give back.
    const bool hints = state_.HelpLevel == 0;
    // The first opening stores each control's own tooltip under the property; later openings read
    // that copy, so hiding the hints once does not lose them for a later opening with hints on.
    for (QWidget* w : findChildren<QWidget*>()) {
        const QVariant kept = w->property("costrelHint");
        if (!kept.isValid())
            w->setProperty("costrelHint", w->toolTip());
        w->setToolTip(hints ? w->property("costrelHint").toString() : QString());
    }
    // A default template is made sure of before the filter and the load, so the grid and the
    // controls have a record to show.
    EnsureDefaultTemplate(state_, data_);
    FilterLiveTemplates(data_);
    LoadTemplateIntoForm();
    // Applied again here because the load returns early on a closed or empty table and would then
    // leave the single-page rule unapplied.
    SinglePageClick();
    show();
}

// Each box is set before its click handler runs, because the handlers read the boxes to enable or
// clear their dependent controls.
void TBidFormat::LoadTemplateIntoForm()
{
    dataset::TableComponent& t = data_.BidFormatTable;
    if (!t.isOpen())
        return;
    // The refresh picks up changes posted through the data-aware boxes or by other template
    // actions before the fields are read.
    t.refresh();
    if (t.isEmpty())
        return;
    auto flag = [&](const char* field) { return t.boolean(QLatin1String(field)); };
    SinglePage->setChecked(flag("SINGLE"));
    SinglePageClick();
    IncludeLogo->setChecked(flag("USELOGO"));
    IncludeLogoClick();
    // The boxes the rules may have cleared end showing their stored values.
    Outline->setChecked(flag("OUTLINE"));
    RoundUp->setChecked(flag("ROUNDUP"));
    Color->setChecked(flag("COLOR"));
    TopLines->setChecked(flag("INCTOPL"));
    BottomLines->setChecked(flag("INCBOTL"));
    TopColorBar->setChecked(flag("BOLDPROJ"));
    BottomColorBar->setChecked(flag("NEW"));
    // A stored scale outside the four entries is clamped, so 5 shows as index 3 and -1 as index 0.
    Scale->setCurrentIndex(std::clamp(int(t.integer(QStringLiteral("SCALE"))), 0, 3));
    const int alignment = int(t.integer(QStringLiteral("SIGTOP")));
    // Unlike the scale, an out-of-range alignment falls back to the first choice: a stored 7 shows
    // as 0, not 2.
    Position->setItemIndex(alignment >= 0 && alignment <= 2 ? alignment : 0);
    TemplatePositions p = ReadTemplatePositions(t);
    // A zero terms width is taken as never set, and the controls show the default width instead.
    if (p.TRWEI == 0)
        p.TRWEI = DefaultTermsWidth;
    showPositions(p);
    loadLogoFromRecord();
}

void TBidFormat::showPositions(const TemplatePositions& p)
{
    const std::pair<const char*, int> values[] = {
        {"CNTOP", p.CNTOP},      {"CNLEFT", p.CNLEFT}, {"BTTOP", p.BTTOP},     {"BTLEFT", p.BTLEFT},
        {"BTHEI", p.BTHEI},      {"BTWEI", p.BTWEI},   {"TRTOP", p.TRTOP},     {"TRLEFT", p.TRLEFT},
        {"TRHEI", p.TRHEI},      {"TRWEI", p.TRWEI},   {"SIGLEFT", p.SIGLEFT}, {"LOGOTOP", p.LOGOTOP},
        {"LOGOLEFT", p.LOGOLEFT}};
    // The map is indexed with at(), so a field without a spin control throws std::out_of_range
    // instead of silently adding a null entry.
    for (const auto& [field, value] : values)
        Positions.at(QLatin1String(field))->setValue(value);
}

// With no current record nothing is written and the editor stays open; otherwise every layout
// control is stored in one edit, the record is stamped, posted and refreshed, and then the editor
// closes.
void TBidFormat::OkClick()
{
    dataset::TableComponent& t = data_.BidFormatTable;
    if (!t.hasRecord())
        return;
    auto value = [&](const char* field) { return Positions.at(QLatin1String(field))->value(); };
    t.edit();
    t.setBoolean(QStringLiteral("USELOGO"), IncludeLogo->isChecked());
    t.setBoolean(QStringLiteral("OUTLINE"), Outline->isChecked());
    t.setBoolean(QStringLiteral("ROUNDUP"), RoundUp->isChecked());
    t.setBoolean(QStringLiteral("SINGLE"), SinglePage->isChecked());
    // SET is always written as true, whatever the controls hold.
    t.setBoolean(QStringLiteral("SET"), true);
    t.setInteger(QStringLiteral("SCALE"), Scale->currentIndex());
    t.setBoolean(QStringLiteral("COLOR"), Color->isChecked());
    t.setInteger(QStringLiteral("SIGTOP"), std::max(0, Position->itemIndex()));
    TemplatePositions p;
    p.CNTOP = value("CNTOP"), p.CNLEFT = value("CNLEFT"), p.BTTOP = value("BTTOP"),
    p.BTLEFT = value("BTLEFT");
    p.BTHEI = value("BTHEI"), p.BTWEI = value("BTWEI"), p.TRTOP = value("TRTOP"), p.TRLEFT = value("TRLEFT");
    p.TRHEI = value("TRHEI"), p.TRWEI = value("TRWEI"), p.LOGOLEFT = value("LOGOLEFT");
    p.LOGOTOP = value("LOGOTOP"), p.SIGLEFT = value("SIGLEFT");
    WriteTemplatePositions(t, p);
    t.setBoolean(QStringLiteral("INCTOPL"), TopLines->isChecked());
    t.setBoolean(QStringLiteral("INCBOTL"), BottomLines->isChecked());
    t.setBoolean(QStringLiteral("BOLDPROJ"), TopColorBar->isChecked());
    t.setBoolean(QStringLiteral("NEW"), BottomColorBar->isChecked());
    t.setNumber(QStringLiteral("UPDATE"), now(state_));
    t.post();
    t.refresh();
    closeEditor();
}

void TBidFormat::ResetPositionsClick()
{
    dataset::TableComponent& params = data_.ParamsTable;
    // Without a params record the defaults for code 0 are shown. Only the controls change; nothing
    // is stored until Save.
    const int code = params.hasRecord() ? int(params.integer(QStringLiteral("COUNT1"))) : 0;
    showPositions(ResetTemplatePositions(code));
}

void TBidFormat::BidDocumentPageFormatClick()
{
    dataset::TableComponent& params = data_.ParamsTable;
    if (!params.hasRecord())
        return;
    // Only two bits of COUNT1 are passed on: a stored 7 gives the code 6, and 5 gives 4.
    const int code = int(params.integer(QStringLiteral("COUNT1"))) & 6;
    int chosen = code;
    asNormalWindow([&] { chosen = pageFormat_.SelectPageFormat(code, false); });
    params.edit();
    // The chosen value replaces COUNT1 whole, so with a stored 5 and an unchanged choice of 4 the
    // field becomes 4.
    params.setInteger(QStringLiteral("COUNT1"), chosen);
    params.post();
    params.refresh();
    // Positions are kept when the page format changes; the warning only asks the user to reset
    // them.
    if (chosen != code) {
        widgets::MessageRequest request;
        request.text = QStringLiteral("Text positioning may be invalid for new page size-- click Reset to "
                                      "get defaults for new page size");
        request.caption = QStringLiteral("Caution");
        request.icon = widgets::MessageIcon::Warning;
        widgets::showMessage(request);
    }
}

LogoDecoding TBidFormat::decodeLogo(const QByteArray& bytes)
{
    // Empty bytes give an empty result, with no image and no reason, which the import reports as
    // an empty file.
    if (bytes.isEmpty())
        return {};
    if (!IsJpegData(bytes)) {
        // Another kind of picture is shown as it is; bytes that are none get libjpeg's reason.
        QImage picture = ReadOtherPicture(bytes);
        if (!picture.isNull())
            return {std::move(picture), QString()};
        // Decoding the non-picture as a JPEG is done only to get libjpeg's error text as the
        // reason.
        return DecodeJpeg(bytes, 0, true);
    }
    // A large picture is previewed at a smaller scale than the template's: the preview shows only a
    // part of it either way, and decoding it whole would hold the window for seconds.
    int scale = std::clamp(Scale->currentIndex(), 0, 3);
    QSize size;
    // If the header cannot be read, the template's scale is kept as it is. Otherwise the loop
    // steps down: a 10000-pixel side at index 0 gives 10000, 5000 and then 2500, all above 2048,
    // so it stops at index 3 (an eighth).
    if (ReadJpegHeader(bytes, &size).problem.isEmpty())
        while (scale < 3 && std::max(size.width(), size.height()) >> scale > LogoPreviewSide)
            ++scale;
    // The long-work object supplies the progress callback for the whole decode and lives until the
    // decode returns.
    widgets::LongWork work;
    return DecodeJpeg(bytes, scale, Color->isChecked(), work.progress());
}

void TBidFormat::previewLogo(const QByteArray& bytes)
{
    showLogo(bytes, decodeLogo(bytes).image);
}

void TBidFormat::showLogo(const QByteArray& bytes, const QImage& picture)
{
    QSize size;
    // The scale only applies to JPEG decoding, so it is enabled only for a JPEG whose header reads
    // within the size limits.
    Scale->setEnabled(IsJpegData(bytes) && ReadJpegHeader(bytes, &size).problem.isEmpty());
    // A null image has zero width, so a failed decode also clears the preview here, as does a
    // picture too small to show.
    if (picture.width() < LogoSmallestShownSide || picture.height() < LogoSmallestShownSide) {
        LogoPreview->clear();
        return;
    }
    LogoPreview->setPixmap(QPixmap::fromImage(picture));
}

void TBidFormat::loadLogoFromRecord()
{
    // The logo is decoded only for an open editor, which keeps the load from the Bid document tab
    // from doing that work.
    if (!OpenFlag)
        return;
    const dataset::TableComponent& t = data_.BidFormatTable;
    // Decoded in memory: no picture file is written into the working folder.
    logoBytes_ = t.hasRecord() ? t.bytes(QStringLiteral("IMAGE")) : QByteArray();
    previewLogo(logoBytes_);
}

void TBidFormat::ImportLogoClick()
{
    if (!OpenFlag)
        return;
    QString path;
    asNormalWindow([&] {
        path = widgets::getOpenFileName(this, QStringLiteral("Open image file to import"), QString(),
                                        QStringLiteral("Image files (*.jpg)"));
    });
    // A cancelled file dialog returns an empty path and changes nothing.
    if (path.isEmpty())
        return;
    QFile file(path);
    QString reason;
    if (!os::OpenFoundFile(file, QIODevice::ReadOnly, &reason)) {
        widgets::showMessage(QStringLiteral("Cannot open file \"") + path + QStringLiteral("\". ") + reason,
                             QStringLiteral("Costrel Works"), widgets::MessageIcon::Error);
        return;
    }
    const QByteArray bytes = file.readAll();
    // A file that is no usable picture is refused with its reason; the stored logo, its preview and
    // the last file's name stay as they were. A tiny one is stored though not shown.
    const LogoDecoding decoded = decodeLogo(bytes);
    // Only a null image is refused, so a tiny picture, which showLogo will not display, is still
    // stored.
    if (decoded.image.isNull()) {
        // Above the editor, which otherwise stays on top of it.
        asNormalWindow([&] {
            widgets::showMessage(QStringLiteral("The file \"%1\" is %2.")
                                     .arg(QFileInfo(path).fileName(), decoded.problem.isEmpty()
                                                                          ? QStringLiteral("empty")
                                                                          : decoded.problem),
                                 QStringLiteral("Costrel Works"), widgets::MessageIcon::Warning);
        });
        return;
    }
    // Stored first: a picture that could not be stored (a full disk) is not shown as the logo, and the
    // template keeps the logo it had.
    dataset::TableComponent& t = data_.BidFormatTable;
    // With no current record nothing is stored, yet the name, bytes and preview below still
    // change.
    if (t.hasRecord()) {
        try {
            t.edit();
            t.setBytes(QStringLiteral("IMAGE"), bytes);
            t.setBoolean(QStringLiteral("IMAGEP"), true);
            t.setNumber(QStringLiteral("UPDATE"), now(state_));
            t.post();
        } catch (const std::exception& error) {
            // The edit is cancelled so the table is not left in edit mode holding the new bytes.
            t.cancel();
            asNormalWindow([&] {
                widgets::showError(QStringLiteral("The logo from \"%1\" could not be stored: %2")
                                       .arg(QFileInfo(path).fileName(), os::exceptionText(error)));
            });
            return;
        }
    }
    LogoFileName = QFileInfo(path).fileName();
    LastFile->setText(LogoFileName);
    // Kept so that the preview's bytes match the file now stored.
    logoBytes_ = bytes;
    showLogo(bytes, decoded.image);
}

void TBidFormat::DeleteLogoClick()
{
    if (!OpenFlag)
        return;
    dataset::TableComponent& t = data_.BidFormatTable;
    if (!t.hasRecord())
        return;
    // The stored logo is emptied and its flag cleared; reloading from the record then clears the
    // preview and disables the scale.
    t.edit();
    t.setBytes(QStringLiteral("IMAGE"), QByteArray());
    t.setBoolean(QStringLiteral("IMAGEP"), false);
    t.setNumber(QStringLiteral("UPDATE"), now(state_));
    t.post();
    loadLogoFromRecord();
}

void TBidFormat::AddTemplateClick()
{
    dataset::TableComponent& t = data_.BidFormatTable;
    // The current template's BIDFID2 is passed on, or 0 when there is no current record.
    const std::int64_t previous = t.hasRecord() ? t.integer(QStringLiteral("BIDFID2")) : 0;
    AddTemplateCopy(state_, data_, previous);
    // The copy's name is typed at once.
    TemplateGrid->focusFirstEditableCell();
}

void TBidFormat::DeleteTemplateClick()
{
    RemoveCurrentTemplate(state_, data_);
}

void TBidFormat::SinglePageClick()
{
    const bool single = SinglePage->isChecked();
    // Without a single page the three fields are disabled together with their labels; a label is
    // found by object name, the field name plus "Label", and a missing one is skipped.
    for (const char* field : {"BTHEI", "TRTOP", "TRHEI"}) {
        Positions.at(QLatin1String(field))->setEnabled(single);
        if (auto* label = findChild<QLabel*>(QLatin1String(field) + QStringLiteral("Label")))
            label->setEnabled(single);
    }
    Outline->setEnabled(single);
    // Outline cannot stay checked on a multi-page layout, so it is cleared as well as disabled.
    if (!single)
        Outline->setChecked(false);
}

void TBidFormat::IncludeLogoClick()
{
    const bool logo = IncludeLogo->isChecked();
    // Without a logo the four line and colour-bar boxes are disabled and unchecked.
    for (QCheckBox* box : {TopLines, BottomLines, TopColorBar, BottomColorBar}) {
        box->setEnabled(logo);
        if (!logo)
            box->setChecked(false);
    }
}

void TBidFormat::FontControlClick()
{
    // The editor's frame position and size are passed so the font dialog can place itself by the
    // editor.
    asNormalWindow([&] { Fonts->ShowDialog(y(), height(), x(), width()); });
}

void TBidFormat::ChooseShapeColorClick()
{
    asNormalWindow([&] { Colors->ShowColorPicker(y(), height(), x(), width()); });
}

void TBidFormat::BidFormatHelpClick()
{
    os::openHelpPage(QStringLiteral("Setup_bid_document_format.htm"));
}

void TBidFormat::asNormalWindow(const std::function<void()>& step)
{
    const bool visible = isVisible();
    // Changing window flags on a visible Qt widget hides it, so the window is shown again after
    // each change; a hidden editor stays hidden.
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    if (visible)
        show();
    // The step runs while the editor is not on top, so the dialog or message it opens is not
    // covered by the editor.
    step();
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (visible)
        show();
}

void TBidFormat::closeEditor()
{
    // The flag guard makes a second close do nothing, so the bounds are saved and onClosed runs
    // once per opening.
    if (!OpenFlag)
        return;
    OpenFlag = false;
    auto& b = state_.BidFormatWindowBounds;
    // x() and y() give the frame's corner, the same corner ShowDialog places the window by.
    b.top = y(), b.left = x(), b.width = width(), b.height = height();
    hide();
    if (onClosed)
        onClosed();
}

} // namespace costrel::reports
