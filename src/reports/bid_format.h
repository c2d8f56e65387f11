#pragma once

#include "reports/bid_templates.h"

#include <QColor>
#include <QWidget>
#include <functional>
#include <map>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace costrel::data {
struct MainState;
class TEstimateData;
} // namespace costrel::data
namespace costrel::widgets {
class DBEdit;
class DBGrid;
class DBMemo;
class DBNavigator;
class RadioGroup;
} // namespace costrel::widgets

namespace costrel::reports {

class TPageFormat;
class TSpecifyColors;
struct LogoDecoding;
class TSpecifyFonts;

// "Bid printout formatting": the template editor over bidfrmt.dbf. A modeless window that stays
// on top, created once and reopened with ShowDialog; it edits the current template of
// BidFormatTable (texts through data-aware boxes, the layout through its own controls stored by
// "Save"), adds and removes templates, imports the logo and opens the page, font and colour
// dialogs.
class TBidFormat : public QWidget {
    Q_OBJECT
public:
    TBidFormat(data::MainState& state, data::TEstimateData& data, TPageFormat& pageFormat,
               QWidget* parent = nullptr);
    ~TBidFormat() override;

    // Opens the editor (the Bid document tab's button); while open it is only restored.
    void ShowDialog();

    // Refreshes the template table and copies the current template into the layout controls; the
    // logo preview only while the editor is open.
    void LoadTemplateIntoForm();

    // The handlers, public so that the window's buttons and the tests share them.
    void OkClick();
    void ResetPositionsClick();
    void BidDocumentPageFormatClick();
    void ImportLogoClick();
    void DeleteLogoClick();
    void AddTemplateClick();
    void DeleteTemplateClick();
    void SinglePageClick();
    void IncludeLogoClick();
    void FontControlClick();
    void ChooseShapeColorClick();
    void BidFormatHelpClick();

    // The colour of editable boxes (the setup's "Miscellanous text edit" colour), applied on opening.
    QColor EditColor;
    // Runs after the editor closes, so that the Bid document tab shows the template (it is wired
    // there).
    std::function<void()> onClosed;

    bool OpenFlag = false;
    QString LogoFileName; // the file last imported, as shown
    bool LogoImported = false;

    // Controls by stored field (the spin controls of the positions).
    std::map<QString, QSpinBox*> Positions;
    QCheckBox *SinglePage = nullptr, *IncludeLogo = nullptr, *Outline = nullptr, *RoundUp = nullptr,
              *Color = nullptr, *TopLines = nullptr, *BottomLines = nullptr, *TopColorBar = nullptr,
              *BottomColorBar = nullptr;
    QComboBox* Scale = nullptr;
    widgets::RadioGroup* Position = nullptr;
    QLabel* LogoPreview = nullptr;
    QLineEdit* LastFile = nullptr;
    QPushButton *ImportLogo = nullptr, *DeleteLogo = nullptr, *Save = nullptr, *Reset = nullptr,
                *PageSetup = nullptr, *Help = nullptr, *SelectFonts = nullptr, *ColorBarColors = nullptr,
                *DeleteTemplate = nullptr;
    widgets::DBGrid* TemplateGrid = nullptr;
    widgets::DBNavigator* Navigator = nullptr;
    QGroupBox* TextGroup = nullptr;
    TSpecifyFonts* Fonts = nullptr;
    TSpecifyColors* Colors = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    QGroupBox* buildPositions();
    QGroupBox* buildLogo();
    QGroupBox* buildText();
    QGroupBox* buildStyling();
    QWidget* buildControlPanel();
    QGroupBox* buildTemplates();
    void showPositions(const TemplatePositions& positions);
    // The logo decoded for the preview (a large JPEG at a smaller scale, as long work), or why not.
    LogoDecoding decodeLogo(const QByteArray& bytes);
    void previewLogo(const QByteArray& bytes);
    void showLogo(const QByteArray& bytes, const QImage& picture);
    void loadLogoFromRecord();
    void closeEditor();
    // Runs a modal step with the editor as a normal window, on top again afterwards.
    void asNormalWindow(const std::function<void()>& step);

    data::MainState& state_;
    data::TEstimateData& data_;
    TPageFormat& pageFormat_;
    QByteArray logoBytes_; // what the preview shows: the record's logo or the file just imported
};

} // namespace costrel::reports
