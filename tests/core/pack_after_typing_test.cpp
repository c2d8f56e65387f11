// "Pack and re-index" on the one workstation, after the catalog was used as a person uses it: the
// program's own components and look-ups let go of the tables for the pack, so nothing is taken for
// another workstation and every table is packed.
#include "catalog/catalog_page.h"
#include "platform/os/clock.h"
#include "typing_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QSet>

namespace costrel::test {
namespace {

using widgets::NavigateButton;

class PackAfterTyping : public TypingFixture {
protected:
    QString statusText(int panel)
    {
        auto* label = screen().findChild<QLabel*>(QStringLiteral("StatusPanel%1").arg(panel));
        return label ? label->text() : QStringLiteral("(no panel)");
    }

    // Opens a dialog by its button, then leaves it by Esc, modal or not.
    void openAndLeave(const char* button)
    {
        auto* open = screen().findChild<QPushButton*>(QLatin1String(button));
        ASSERT_NE(open, nullptr) << button;
        QSet<QWidget*> shownBefore;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible())
                shownBefore << window;
        bool left = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || left)
                return;
            left = true;
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        poll.start();
        press(open);
        settle();
        poll.stop();
        for (QWidget* window : QApplication::topLevelWidgets())
            if (!left && window->isVisible() && !shownBefore.contains(window)) {
                left = true;
                QTest::keyClick(window, Qt::Key_Escape);
                settle();
                EXPECT_FALSE(window->isVisible()) << button;
            }
        EXPECT_TRUE(left) << button << ": no window came up";
        QApplication::setActiveWindow(&screen());
        settle();
    }
};

TEST_F(PackAfterTyping, APartTypedAndRemovedIsPackedAwayWithNoOtherWorkstationNamed)
{
    catalog::CatalogPage& page = *screen().Catalog;
    widgets::DBGrid* grid = screen().PartsGrid;
    showTab(screen().Materials);
    press(page.PartsNavigator, NavigateButton::Insert);
    typeKeys("KEEP-1\r");
    press(page.PartsNavigator, NavigateButton::Insert);
    typeKeys("GONE-1\r");
    ASSERT_EQ(values("parts.DBF", "CODE"), (QStringList{"KEEP-1", "GONE-1"}));

    // Remove looks whether the part is in use (estimate items, assembly lines) before it goes.
    clickCell(grid, 1, column(grid, "CODE"));
    press(page.DeletePart);
    // Marked as removed, as the catalog removes a part, until the pack's purge takes it out.
    ASSERT_EQ(values("parts.DBF", "DELETEDX"), (QStringList{"false", "true"}));

    // Every tab, and the emptying dialog opened and left twice (it opens the tables it would empty).
    for (int i = 0; i < screen().TabControl->count(); ++i)
        showTab(screen().TabControl->widget(i));
    showTab(screen().Utilities);
    openAndLeave("EmptyDatabase");
    showTab(screen().Materials);
    showTab(screen().Utilities);
    openAndLeave("EmptyDatabase");

    press(screen().findChild<QPushButton*>(QStringLiteral("ReIndexDb")));
    ASSERT_TRUE(waitFor([&] { return screen().State.DatabaseOpen && !screen().State.BusyGuard; }));
    settle();

    for (const QString& text : boxes.texts())
        EXPECT_FALSE(text.contains("another workstation")) << text.toStdString();
    boxes.clear();
    EXPECT_EQ(statusText(0), QString());
    EXPECT_EQ(statusText(1), "Pack and re-index completed");
    // Read back by dbfread: the removed part is gone from the file's records, not only marked.
    const QList<QVariantMap> parts = rows("parts.DBF");
    ASSERT_EQ(parts.size(), 1);
    EXPECT_EQ(parts[0].value("CODE").toString().trimmed(), "KEEP-1");
    EXPECT_EQ(parts[0].value("DELETEDX").toBool(), false);
    // The tables the removal looked in were packed too: the run wrote today as its date.
    dataset::TableComponent& params = data().ParamsTable;
    const bool wasOpen = params.isOpen();
    if (!wasOpen)
        params.open();
    params.refresh();
    params.first();
    EXPECT_EQ(params.date("RIDATE1"), os::currentDateTime().date());
    if (!wasOpen)
        params.close();

    // The catalog goes on working on the packed files.
    QApplication::setActiveWindow(&screen());
    showTab(screen().Materials);
    press(page.PartsNavigator, NavigateButton::Insert);
    typeKeys("AFTER\r");
    EXPECT_EQ(values("parts.DBF", "CODE"), (QStringList{"KEEP-1", "AFTER"}));
}

} // namespace
} // namespace costrel::test
