/*
 * Builds the bid printout formatting window: position boxes, logo controls, text edits bound to
 * the template table, styling options and the template list, all on a scrolling pane. The text
 * edits, the template grid and the navigator share the estimate data's BidFormatSource, so they
 * show the template record that source has current, and the font and colour dialogs made here work
 * on the same BidFormatTable. Buttons and check boxes hand user clicks to the window's handler
 * methods; closing runs closeEditor, and Esc closes the window.
 */
#include "reports/bid_format.h"

#include "data/estimate_data.h"
#include "data/main_state.h"
#include "platform/widgets/db_edit.h"
#include "platform/widgets/db_grid.h"
#include "platform/widgets/db_memo.h"
#include "platform/widgets/db_navigator.h"
#include "platform/widgets/failure_guard.h"
#include "platform/widgets/radio_group.h"
#include "platform/widgets/stepped_spin_box.h"
#include "reports/bid_fonts.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace costrel::reports {

namespace {

// Every key is taken; a position outside its range is refused with a message naming the box.
QSpinBox* positionBox(QWidget* parent, int minimum, int maximum, const char* caption)
{
    // The arrows step by 10; the range comes from the caller, for example 40 to 1500 for the
    // description height.
    auto* box = new widgets::SteppedSpinBox(minimum, maximum, minimum, maximum, parent);
    box->setCaption(QLatin1String(caption));
    box->setSingleStep(10);
    return box;
}

QCheckBox* checkBox(QWidget* parent, const char* caption)
{
    auto* box = new QCheckBox(QLatin1String(caption), parent);
    // The object name is the caption itself, so these controls are found by their captions.
    box->setObjectName(QLatin1String(caption));
    return box;
}

QPushButton* button(QWidget* parent, const char* caption)
{
    auto* b = new QPushButton(QLatin1String(caption), parent);
    // Buttons are named after their captions the same way.
    b->setObjectName(QLatin1String(caption));
    return b;
}

} // namespace

TBidFormat::TBidFormat(data::MainState& state, data::TEstimateData& data, TPageFormat& pageFormat,
                       QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), state_(state), data_(data),
      pageFormat_(pageFormat)
{
    setObjectName(QStringLiteral("BidFormat"));
    setWindowTitle(QStringLiteral("Bid printout formatting"));
    // Both dialogs are children of this window and work on the same BidFormatTable the text edits
    // show.
    Fonts = new TSpecifyFonts(state, data.BidFormatTable, this);
    Colors = new TSpecifyColors(state, data.BidFormatTable, this);
    build();
}

TBidFormat::~TBidFormat() = default;

void TBidFormat::build()
{
    // The groups sit in a scrolling pane, so the window keeps the size the user left it at even
    // where fonts make the groups larger than it.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    // The content widget is resized with the pane, so the groups take the whole width when it
    // fits.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    scroll->setWidget(content);
    auto* layout = new QGridLayout(content);
    // Row 0 holds positions, logo and styling; row 1 holds the text group across the first two
    // columns and, in the third, the control panel over the templates.
    layout->addWidget(buildPositions(), 0, 0);
    layout->addWidget(buildLogo(), 0, 1);
    layout->addWidget(buildStyling(), 0, 2);
    layout->addWidget(buildText(), 1, 0, 1, 2);
    auto* right = new QVBoxLayout;
    right->addWidget(buildControlPanel());
    // Stretch 1 lets the template list take the height left under the control panel.
    right->addWidget(buildTemplates(), 1);
    layout->addLayout(right, 1, 2);
    // Only row 1 and the two left columns grow with the window, so the styling column keeps its
    // natural width.
    layout->setRowStretch(1, 1);
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(1, 1);
}

QGroupBox* TBidFormat::buildPositions()
{
    auto* group = new QGroupBox(QStringLiteral("Text position and size"), this);
    auto* grid = new QGridLayout(group);
    const struct {
        const char* block;
        const char* field;
        const char* caption;
        int minimum, maximum;
    } boxes[] = {
        {"Customer name and address", "CNTOP", "From top", 0, 999},
        {"Customer name and address", "CNLEFT", "From left", 0, 999},
        {"Prefix, project description", "BTTOP", "From top", 40, 999},
        {"Prefix, project description", "BTLEFT", "From left", 0, 999},
        {"Prefix, project description", "BTHEI", "Height", 40, 1500},
        {"Prefix, project description", "BTWEI", "Width", 40, 999},
        {"Signature", "SIGLEFT", "From left", 0, 999},
        {"Terms", "TRLEFT", "From left", 0, 999},
        {"Terms", "TRTOP", "From top", 0, 999},
        {"Terms", "TRHEI", "Height", 40, 999},
        {"Terms", "TRWEI", "Width", 40, 999},
    };
    // Entries of one block must follow each other: a new block name starts a header row, and the
    // boxes of a block run two label-box pairs to a row.
    QString block;
    int row = -1, column = 0;
    for (const auto& b : boxes) {
        if (block != QLatin1String(b.block)) {
            block = QLatin1String(b.block);
            // The first header lands on row 0 since row starts at -1; each header spans four
            // columns and its pairs start on the row below, so the prefix block's four boxes fill
            // two rows.
            grid->addWidget(new QLabel(block, group), ++row, 0, 1, 4);
            ++row;
            column = 0;
        }
        auto* label = new QLabel(QLatin1String(b.caption), group);
        label->setObjectName(QLatin1String(b.field) + QStringLiteral("Label"));
        QSpinBox* box = positionBox(group, b.minimum, b.maximum, b.caption);
        box->setObjectName(QLatin1String(b.field));
        // Positions holds each box by its field name, e.g. Positions["BTHEI"] for the description
        // height.
        Positions[QLatin1String(b.field)] = box;
        if (column == 4) {
            ++row;
            column = 0;
        }
        grid->addWidget(label, row, column++);
        grid->addWidget(box, row, column++);
    }
    return group;
}

QGroupBox* TBidFormat::buildLogo()
{
    auto* group = new QGroupBox(QStringLiteral("Logo"), this);
    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel(QStringLiteral("Logo position"), group), 0, 0, 1, 4);
    for (auto [field, caption, column] :
         {std::tuple{"LOGOTOP", "From top", 0}, std::tuple{"LOGOLEFT", "From left", 2}}) {
        QSpinBox* box = positionBox(group, 0, 999, caption);
        box->setObjectName(QLatin1String(field));
        Positions[QLatin1String(field)] = box;
        grid->addWidget(new QLabel(QLatin1String(caption), group), 1, column);
        grid->addWidget(box, 1, column + 1);
    }
    LogoPreview = new QLabel(group);
    LogoPreview->setObjectName(QStringLiteral("LogoPreview"));
    LogoPreview->setMinimumSize(160, 80);
    LogoPreview->setAlignment(Qt::AlignCenter);
    LogoPreview->setFrameShape(QFrame::StyledPanel);
    grid->addWidget(LogoPreview, 2, 0, 1, 4);
    LastFile = new QLineEdit(group);
    LastFile->setReadOnly(true);
    grid->addWidget(LastFile, 3, 0, 1, 4);
    ImportLogo = button(group, "Import logo from file");
    DeleteLogo = button(group, "Delete logo");
    grid->addWidget(ImportLogo, 4, 0, 1, 2);
    grid->addWidget(DeleteLogo, 4, 2, 1, 2);
    auto* options = new QGroupBox(QStringLiteral("Image size and color"), group);
    auto* row = new QHBoxLayout(options);
    Scale = new QComboBox(options);
    Scale->addItems(
        {QStringLiteral("1:1"), QStringLiteral("1:2"), QStringLiteral("1:4"), QStringLiteral("1:8")});
    // Scale is disabled as built, so the user cannot pick a ratio until it is enabled.
    Scale->setEnabled(false);
    Color = checkBox(options, "Color");
    row->addWidget(Scale);
    row->addWidget(Color);
    grid->addWidget(options, 5, 0, 1, 4);
    connect(ImportLogo, &QPushButton::clicked, this, widgets::guarded([this] { ImportLogoClick(); }));
    connect(DeleteLogo, &QPushButton::clicked, this, widgets::guarded([this] { DeleteLogoClick(); }));
    // clicked and activated come from user action only, not from setChecked or setCurrentIndex, so
    // setting these controls from code does not call previewLogo; each user change passes the held
    // logoBytes_ to previewLogo again.
    connect(Color, &QCheckBox::clicked, this, widgets::guarded([this] { previewLogo(logoBytes_); }));
    connect(Scale, &QComboBox::activated, this, widgets::guarded([this] { previewLogo(logoBytes_); }));
    return group;
}

QGroupBox* TBidFormat::buildText()
{
    // Two columns of boxes under the two prefix lines, the terms below them, so that every box shows
    // in the editor's default size.
    TextGroup = new QGroupBox(QStringLiteral("Text"), this);
    auto* grid = new QGridLayout(TextGroup);
    // Every edit and the terms memo are bound by field name to this one source, so they show and
    // change the current template record.
    dataset::DataSource* source = data_.dataSource(u"BidFormatSource");
    const struct {
        const char* caption;
        const char* field;
        int row, column, span;
    } edits[] = {{"Prefix, line 1", "TEXT1", 0, 0, 3},  {"Prefix, line 2", "TEXT2", 1, 0, 3},
                 {"Title", "TITLE", 2, 0, 1},           {"Bid Number", "TEXT3", 2, 2, 1},
                 {"Signature line 1", "SIG1", 3, 0, 1}, {"Subtotal", "TEXT4", 3, 2, 1},
                 {"Signature line 2", "SIG2", 4, 0, 1}, {"Taxes", "TEXT5", 4, 2, 1},
                 {"Terms caption", "TEXT7", 5, 0, 1},   {"Grand total", "TEXT6", 5, 2, 1}};
    // Each label sits at e.column and its edit at e.column + 1 spanning e.span, so the prefix
    // lines reach across columns 1 to 3 while the rest pair off in columns 0-1 and 2-3; each edit
    // is named after its field.
    for (const auto& e : edits) {
        auto* edit = new widgets::DBEdit(TextGroup);
        edit->setObjectName(QLatin1String(e.field));
        edit->setDataSource(source);
        edit->setDataField(QLatin1String(e.field));
        grid->addWidget(new QLabel(QLatin1String(e.caption), TextGroup), e.row, e.column);
        grid->addWidget(edit, e.row, e.column + 1, 1, e.span);
    }
    auto* terms = new widgets::DBMemo(TextGroup);
    terms->setObjectName(QStringLiteral("TERMS"));
    terms->setDataSource(source);
    terms->setDataField(QStringLiteral("TERMS"));
    terms->setMinimumHeight(48);
    // The label stays at the top of the memo's row rather than centred on its height.
    grid->addWidget(new QLabel(QStringLiteral("Terms"), TextGroup), 6, 0, Qt::AlignTop);
    grid->addWidget(terms, 6, 1, 1, 3);
    // The two edit columns share extra width 3 to 2, and the terms row takes all extra height.
    grid->setColumnStretch(1, 3);
    grid->setColumnStretch(3, 2);
    grid->setRowStretch(6, 1);
    return TextGroup;
}

QGroupBox* TBidFormat::buildStyling()
{
    auto* group = new QGroupBox(QStringLiteral("Document format and styling"), this);
    auto* column = new QVBoxLayout(group);
    IncludeLogo = checkBox(group, "Use logo and graphics");
    Outline = checkBox(group, "Outline project description");
    SinglePage = checkBox(group, "Force single page");
    TopLines = checkBox(group, "Show top lines");
    BottomLines = checkBox(group, "Show bottom lines");
    TopColorBar = checkBox(group, "Show top color bar");
    BottomColorBar = checkBox(group, "Show bottom color bar");
    for (QCheckBox* box :
         {IncludeLogo, Outline, SinglePage, TopLines, BottomLines, TopColorBar, BottomColorBar})
        column->addWidget(box);
    // The alignment choices on one row and the two buttons side by side keep the group short.
    Position = new widgets::RadioGroup(QStringLiteral("Position"), group);
    Position->setItems({QStringLiteral("Left"), QStringLiteral("Center"), QStringLiteral("Right")});
    Position->arrangeInColumns(3);
    column->addWidget(Position);
    SelectFonts = button(group, "Select fonts");
    ColorBarColors = button(group, "Color bar colors");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(SelectFonts);
    buttons->addWidget(ColorBarColors);
    column->addLayout(buttons);
    column->addStretch(1);
    // clicked reacts only to the user, so checking these boxes from code does not run
    // SinglePageClick or IncludeLogoClick.
    connect(SinglePage, &QCheckBox::clicked, this, widgets::guarded([this] { SinglePageClick(); }));
    connect(IncludeLogo, &QCheckBox::clicked, this, widgets::guarded([this] { IncludeLogoClick(); }));
    connect(SelectFonts, &QPushButton::clicked, this, widgets::guarded([this] { FontControlClick(); }));
    connect(ColorBarColors, &QPushButton::clicked, this,
            widgets::guarded([this] { ChooseShapeColorClick(); }));
    return group;
}

QWidget* TBidFormat::buildControlPanel()
{
    auto* panel = new QWidget(this);
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    PageSetup = button(panel, "Page setup");
    RoundUp = checkBox(panel, "Round up totals");
    Save = button(panel, "Save");
    Reset = button(panel, "Reset");
    Help = button(panel, "Help");
    grid->addWidget(PageSetup, 0, 0);
    grid->addWidget(RoundUp, 0, 1, 1, 2);
    grid->addWidget(Save, 1, 0);
    grid->addWidget(Reset, 1, 1);
    grid->addWidget(Help, 1, 2);
    connect(PageSetup, &QPushButton::clicked, this,
            widgets::guarded([this] { BidDocumentPageFormatClick(); }));
    connect(Save, &QPushButton::clicked, this, widgets::guarded([this] { OkClick(); }));
    // Reset runs ResetPositionsClick; this is the button RunBidDocument's out-of-bounds message
    // sends the user to.
    connect(Reset, &QPushButton::clicked, this, widgets::guarded([this] { ResetPositionsClick(); }));
    connect(Help, &QPushButton::clicked, this, widgets::guarded([this] { BidFormatHelpClick(); }));
    return panel;
}

QGroupBox* TBidFormat::buildTemplates()
{
    auto* group = new QGroupBox(QStringLiteral("Template selection and naming"), this);
    auto* column = new QVBoxLayout(group);
    TemplateGrid = new widgets::DBGrid(group);
    TemplateGrid->setObjectName(QStringLiteral("TemplateGrid"));
    TemplateGrid->setDataSource(data_.dataSource(u"BidFormatSource"));
    // One column, the template's DESC field captioned Name; the grid is editable so a template is
    // renamed in place.
    TemplateGrid->setColumns({widgets::GridColumn(QStringLiteral("DESC"), QStringLiteral("Name"), 40)});
    TemplateGrid->setEditable(true);
    column->addWidget(TemplateGrid, 1);
    auto* row = new QHBoxLayout;
    Navigator = new widgets::DBNavigator(group);
    Navigator->setDataSource(data_.dataSource(u"BidFormatSource"));
    // Insert is shown but not left to the navigator; there is no navigator Delete, removal goes
    // through the Remove button.
    Navigator->setVisibleButtons({widgets::NavigateButton::First, widgets::NavigateButton::Prior,
                                  widgets::NavigateButton::Next, widgets::NavigateButton::Last,
                                  widgets::NavigateButton::Insert});
    const std::pair<widgets::NavigateButton, const char*> hints[] = {
        {widgets::NavigateButton::First, "First template"},
        {widgets::NavigateButton::Prior, "Prior template"},
        {widgets::NavigateButton::Next, "Next template"},
        {widgets::NavigateButton::Last, "Last template"},
        {widgets::NavigateButton::Insert, "Add new template"}};
    // Buttons the navigator does not return are left without a hint.
    for (const auto& [which, hint] : hints)
        if (QToolButton* b = Navigator->button(which))
            b->setToolTip(QLatin1String(hint));
    // Add makes the copy itself rather than letting the navigator insert an empty row.
    Navigator->setBeforeAction([this](widgets::NavigateButton which) {
        // Every other button returns true and goes on as the navigator handles it.
        if (which != widgets::NavigateButton::Insert)
            return true;
        AddTemplateClick();
        // False stops the navigator's own insert after AddTemplateClick has run.
        return false;
    });
    DeleteTemplate = button(group, "Remove");
    DeleteTemplate->setToolTip(QStringLiteral("Remove bid"));
    connect(DeleteTemplate, &QPushButton::clicked, this, widgets::guarded([this] { DeleteTemplateClick(); }));
    // Only a click in the grid calls LoadTemplateIntoForm here; the navigator buttons are not
    // connected to it.
    connect(TemplateGrid, &QAbstractItemView::clicked, this,
            widgets::guarded([this] { LoadTemplateIntoForm(); }));
    row->addWidget(Navigator);
    row->addWidget(DeleteTemplate);
    column->addLayout(row);
    return group;
}

void TBidFormat::keyPressEvent(QKeyEvent* event)
{
    // Esc that no control of the window took closes it, as it closes a dialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TBidFormat::closeEvent(QCloseEvent* event)
{
    // closeEditor runs inside runShowingFailure, and the event is accepted once that returns, so
    // this handler never vetoes the close.
    widgets::runShowingFailure([this] { closeEditor(); });
    event->accept();
}

} // namespace costrel::reports
