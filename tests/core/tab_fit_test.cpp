// Nothing on the tabs is cut off, at the program's default window size and at the smallest size the
// window allows: every visible caption, label, button, radio button and check box gets at least the
// size its text asks for and lies inside its parents, and the code, date and number columns of the
// grids are as wide as their widest value, and every column title shows whole. Long texts such as
// descriptions may be cut.
#include "core/application_look.h"
#include "core/main_screen.h"
#include "core/window_layout.h"
#include "data/estimate_data.h"
#include "platform/widgets/db_grid.h"
#include "platform/widgets/radio_group.h"
#include "program_fixture.h"
#include "support/message_recorder.h"
#include "support/temp_folder.h"
#include "window_steps.h"

#include <QAbstractButton>
#include <QAbstractItemDelegate>
#include <QApplication>
#include <QDeadlineTimer>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyleOption>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace costrel;

namespace {

using test::settle;

QString describe(const QWidget* w, const QString& text, const QSize& needed)
{
    return QStringLiteral("%1 \"%2\" needs %3x%4, has %5x%6")
        .arg(w->objectName(), text)
        .arg(needed.width())
        .arg(needed.height())
        .arg(w->width())
        .arg(w->height());
}

// Whether the widget lies inside each of its parents up to the tab sheet (a part outside is cut off).
bool insideParents(const QWidget* w, const QWidget* sheet)
{
    for (const QWidget* child = w; child != sheet && child->parentWidget(); child = child->parentWidget())
        if (!child->parentWidget()->rect().contains(child->geometry()))
            return false;
    return true;
}

// The captions of a tab sheet shown with less room than their text asks for.
QStringList cutCaptions(QWidget* sheet)
{
    QStringList cut;
    for (QWidget* w : sheet->findChildren<QWidget*>()) {
        if (!w->isVisible())
            continue;
        QString text;
        QSize needed;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            text = label->text();
            needed = label->sizeHint();
            if (label->wordWrap())
                needed = {label->minimumSizeHint().width(), label->heightForWidth(label->width())};
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            text = button->text();
            needed = button->sizeHint();
        } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
            // The title from where the style puts it, and the frame's right edge after it.
            text = box->title();
            QStyleOptionGroupBox option;
            option.initFrom(box);
            option.text = text;
            option.lineWidth = 1;
            option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
            option.textAlignment = box->alignment();
            const QRect label =
                box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
            needed = {label.x() + box->fontMetrics().horizontalAdvance(text) + 2, 0};
        }
        if (text.isEmpty())
            continue;
        // The width the widget asks for, and the height of its text (a pixel less padding than the
        // style would like still shows the whole line).
        if (!(qobject_cast<QLabel*>(w) && static_cast<QLabel*>(w)->wordWrap()))
            needed.setHeight(w->fontMetrics().height());
        if (needed.width() > w->width() || needed.height() > w->height())
            cut << describe(w, text, needed);
        else if (!insideParents(w, sheet))
            cut << QStringLiteral("%1 \"%2\" lies outside its parent").arg(w->objectName(), text);
    }
    return cut;
}

// The width the grid's delegate asks for to show the widest value of a column, with the grid line.
int widestCell(widgets::DBGrid* grid, int column)
{
    QStyleOptionViewItem option;
    option.initFrom(grid->viewport());
    option.font = grid->font();
    option.fontMetrics = QFontMetrics(grid->font());
    int widest = 0;
    for (int row = 0; row < grid->model()->rowCount(); ++row) {
        const QModelIndex index = grid->model()->index(row, column);
        widest = std::max(widest, grid->itemDelegateForIndex(index)->sizeHint(option, index).width());
    }
    return widest + (grid->showGrid() ? 1 : 0);
}

// The width a cell of the grid asks for to show the text, with the grid line.
int cellWidthFor(widgets::DBGrid* grid, const QString& text)
{
    QStyleOptionViewItem option;
    option.initFrom(grid->viewport());
    option.font = grid->font();
    option.fontMetrics = QFontMetrics(grid->font());
    option.features |= QStyleOptionViewItem::HasDisplay;
    option.text = text;
    return grid->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), grid).width() +
           (grid->showGrid() ? 1 : 0);
}

// The words a type column may show: every cost basis name and "Labor" for an estimate item.
int widestTypeWord(widgets::DBGrid* grid, const QStringList& costBasisNames)
{
    int widest = cellWidthFor(grid, QStringLiteral("Labor"));
    for (const QString& name : costBasisNames)
        widest = std::max(widest, cellWidthFor(grid, name));
    return widest;
}

// The columns of the visible grids whose title is cut, and the code, index, date, type and number
// columns narrower than their widest value.
QStringList cutColumns(QWidget* sheet, const QStringList& costBasisNames)
{
    QStringList cut;
    for (widgets::DBGrid* grid : sheet->findChildren<widgets::DBGrid*>()) {
        if (!grid->isVisible())
            continue;
        const auto& columns = grid->gridModel().columns();
        for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
            const widgets::GridColumn& column = columns[static_cast<size_t>(c)];
            if (grid->isColumnHidden(c) || grid->columnWidth(c) == 0)
                continue;
            const QString title = grid->model()->headerData(c, Qt::Horizontal).toString();
            const int titleWidth = grid->horizontalHeader()->sectionSizeHint(c);
            if (!title.isEmpty() && titleWidth > grid->columnWidth(c))
                cut << QStringLiteral("%1 title \"%2\" needs %3, has %4")
                           .arg(grid->objectName(), title)
                           .arg(titleWidth)
                           .arg(grid->columnWidth(c));
            const bool type = column.field == u"cType" && grid->objectName() == u"EstimateGrid";
            const bool whole = column.field == u"CODE" || column.field == u"ORDER" ||
                               column.field.contains(QStringLiteral("DATE")) ||
                               (column.alignment & Qt::AlignRight) || type;
            if (!whole)
                continue;
            const int needed = type ? std::max(widestCell(grid, c), widestTypeWord(grid, costBasisNames))
                                    : widestCell(grid, c);
            if (needed > grid->columnWidth(c))
                cut << QStringLiteral("%1.%2 needs %3, has %4")
                           .arg(grid->objectName(), column.field)
                           .arg(needed)
                           .arg(grid->columnWidth(c));
        }
    }
    return cut;
}

// The widest date as the lists write it ("Dec 28, 2026"), over the months of a year.
QString widestDate()
{
    const QFontMetrics metrics(QApplication::font());
    QString widest;
    for (int month = 1; month <= 12; ++month) {
        const QString text = QLocale::c().toString(QDate(2026, month, 28), QStringLiteral("MMM dd, yyyy"));
        if (metrics.horizontalAdvance(text) > metrics.horizontalAdvance(widest))
            widest = text;
    }
    return widest;
}

const char* const LongEstimateCode = "WWMM-CONDUIT-34-EMTW";

// Records with the widest values the lists are meant to show whole.
void addWideRecords(data::TEstimateData& d)
{
    auto add = [](dataset::TableComponent& t, const std::vector<std::pair<const char*, QVariant>>& values) {
        if (!t.isOpen())
            t.open();
        t.append();
        for (const auto& [field, value] : values)
            t.setValue(QString::fromLatin1(field), value);
        t.setBoolean(QStringLiteral("DELETEDX"), false);
        t.post();
    };
    add(d.RatesTable2, {{"RATEID", 7001}, {"RATE", 1234.5}, {"DESC", "Journeyman electrician"}});
    add(d.PartsTable3, {{"PARTID", 7002},
                        {"RN", 1},
                        {"CODE", "CONDUIT-34"},
                        {"ORDER", 9999},
                        {"PRICE", 12345.67},
                        {"WEIGHTPER", 1234.56},
                        {"TYPE", 1},
                        {"DESC", "EMT conduit 3/4 inch"}});
    add(d.LaborTable3, {{"LABORID", 7003},
                        {"RN", 1},
                        {"CODE", "WIRE-12-2"},
                        {"ORDER", 9999},
                        {"HOURS", 123.75},
                        {"RATEID", 7001},
                        {"DESC", "Pull wire"}});
    add(d.AssyTable2, {{"ASSYID", 7004}, {"CODE", "KITCHEN-01"}, {"DESC", "Kitchen circuit"}, {"COUNT", 1}});
    add(d.OtherTable2,
        {{"OTHERID", 7005}, {"TYPE", 2}, {"QTY", 1250.5}, {"PRICE", 12345.67}, {"DESC", "Permit"}});
    add(d.CompanyTable2, {{"CID", 7006}, {"NAME", "Hillside Dental Clinic"}});
    add(d.ProjectsTable2, {{"PID", 7007}, {"CID", 7006}, {"DESC", "Clinic wiring"}, {"SDATE", widestDate()}});
    // A code as long as the field holds, in the estimate shown.
    add(d.EstimateTable2, {{"ESTID", 7009},
                           {"PID", 7007},
                           {"CODE", LongEstimateCode},
                           {"ISPART", true},
                           {"S4", true},
                           {"TYPE", 1},
                           {"QTY", 2},
                           {"PRICE", 12.5},
                           {"DESC", "Conduit run"}});
    add(d.BidTable2, {{"BIDID", 7008},
                      {"CID", 7006},
                      {"DESC", "Clinic wiring"},
                      {"SDATE", widestDate()},
                      {"BIDNO", 123456}});
}

TEST(TabFit, EveryCaptionAndEveryCodeDateAndNumberShowsWholeOnEveryTab)
{
    core::ApplyApplicationLook(*qApp);
    test::StartedProgram program;
    core::TMainScreen& screen = program.screen;
    test::MessageRecorder& boxes = program.boxes;
    ASSERT_TRUE(program.start());
    addWideRecords(*screen.Data);
    QTest::mouseClick(screen.AdjustColumns, Qt::LeftButton); // "Refresh" reads them all again
    settle();
    ASSERT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'\n').toStdString();
    auto* costBasis = screen.Materials->findChild<widgets::RadioGroup*>(QStringLiteral("TypeSelection"));
    ASSERT_TRUE(costBasis);
    const QStringList costBasisNames = costBasis->items();
    ASSERT_TRUE(costBasisNames.contains(QStringLiteral("Per meter")));
    for (QSize size : {QSize(890, 612), QSize(core::MinimumWindowWidth, core::MinimumWindowHeight)}) {
        screen.resize(size);
        settle();
        screen.FormResize();
        for (int tab = 0; tab < screen.TabControl->count(); ++tab) {
            screen.TabControl->setCurrentIndex(tab);
            settle();
            QWidget* sheet = screen.TabControl->widget(tab);
            SCOPED_TRACE(QStringLiteral("%1 at %2x%3")
                             .arg(screen.TabControl->tabText(tab))
                             .arg(size.width())
                             .arg(size.height())
                             .toStdString());
            if (sheet == screen.Estimate) {
                // The estimate chosen as a user does: a click on it in the list of estimates.
                auto* estimates = sheet->findChild<widgets::DBGrid*>(QStringLiteral("ProjectGrid"));
                ASSERT_NE(estimates, nullptr);
                ASSERT_GT(estimates->model()->rowCount(), 0);
                const QModelIndex first = estimates->model()->index(0, 0);
                QTest::mouseClick(estimates->viewport(), Qt::LeftButton, {},
                                  estimates->visualRect(first).center());
                settle();
                const QModelIndex code = screen.EstimateGrid->model()->index(0, 0);
                ASSERT_EQ(code.data().toString(), LongEstimateCode);
                // The printed estimate lays out by the width the user gave, however wide the
                // screen shows the codes.
                EXPECT_EQ(screen.EstimateGrid->layoutColumnWidth(0), screen.EstimateColumnWidths[0]);
            }
            const QStringList captions = cutCaptions(sheet), columns = cutColumns(sheet, costBasisNames);
            EXPECT_TRUE(captions.isEmpty()) << captions.join(u'\n').toStdString();
            EXPECT_TRUE(columns.isEmpty()) << columns.join(u'\n').toStdString();
        }
    }
}

} // namespace
