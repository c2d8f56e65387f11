#pragma once

// A new home with the program started and its window shown at its own size, and the means to use its
// grids and buttons as a person does: mouse clicks on a cell's rectangle, typed keys, Tab, Return and
// Esc delivered to the widget that has the focus. The table files are read back with dbfread.

#include "core/main_screen.h"
#include "platform/widgets/db_grid.h"
#include "platform/widgets/db_navigator.h"
#include "program_fixture.h"
#include "row_writers.h"
#include "support/dbf_rows.h"
#include "support/message_recorder.h"
#include "support/temp_folder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

namespace costrel::test {

// The index of the grid's column of a field; -1, and a failure, when it has none.
inline int gridColumn(widgets::DBGrid* grid, const char* field)
{
    const auto& columns = grid->gridModel().columns();
    for (int c = 0; c < static_cast<int>(columns.size()); ++c)
        if (columns[static_cast<size_t>(c)].field == QLatin1String(field))
            return c;
    ADD_FAILURE() << "no column " << field;
    return -1;
}

class TypingFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        editorWarnings().clear();
        previousHandler_ = qInstallMessageHandler(&TypingFixture::watchMessages);
        run_ = std::make_unique<ProgramRun>();
        screen().show();
        ASSERT_TRUE(waitFor([&] { return screen().State.TrackingOn; }));
        QApplication::setActiveWindow(&screen());
        settle();
    }

    void TearDown() override
    {
        EXPECT_EQ(editorWarnings(), QStringList()) << "a cell editor was lost under an open edit";
        EXPECT_EQ(boxes.texts(), QStringList()) << "a message box appeared";
        run_.reset();
        qInstallMessageHandler(previousHandler_);
    }

    // Closes the program as its window's close does and starts it again on the same tables: the
    // tables open at the positions a start gives them, not those the typing left.
    void restart()
    {
        run_->shutDown();
        run_.reset();
        run_ = std::make_unique<ProgramRun>();
        screen().show();
        ASSERT_TRUE(waitFor([&] { return screen().State.TrackingOn; }));
        QApplication::setActiveWindow(&screen());
        settle();
    }

    core::TMainScreen& screen() { return run_->screen; }
    data::TEstimateData& data() { return run_->data; }

    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }

    // Runs open, which shows a modal dialog; act is given the dialog once it is up and must close it.
    static void whileModal(const std::function<void()>& open, const std::function<void(QWidget*)>& act)
    {
        bool acted = false;
        int polls = 0;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (!dialog || acted)
                return;
            // A user types into the dialog once it is the active window: until then the keys go to
            // the window that had them, and a timer that fires first sees the dialog shown but not
            // yet active. A dialog that never becomes active is used after a second all the same.
            if (QApplication::activeWindow() != dialog && ++polls < 100)
                return;
            acted = true;
            poll.stop();
            act(dialog);
        });
        poll.start();
        open();
        settle();
        EXPECT_TRUE(acted) << "no dialog came up";
    }

    static bool waitFor(const std::function<bool()>& done, int ms = 10000)
    {
        QDeadlineTimer deadline(ms);
        while (!done() && !deadline.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }

    void showTab(QWidget* page)
    {
        auto* tabs = screen().TabControl;
        const int index = tabs->indexOf(page);
        QTabBar* bar = tabs->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        settle();
    }

    static int column(widgets::DBGrid* grid, const char* field) { return gridColumn(grid, field); }

    static void clickCell(widgets::DBGrid* grid, int row, int column)
    {
        const QModelIndex cell = grid->model()->index(row, column);
        grid->scrollTo(cell);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
        settle();
    }

    // Keys to whatever has the focus, as the keyboard delivers them. Tab, Return, Esc, F2 and Shift+Tab
    // are given as "\t", "\r", "\x1b", "\x02" and "\x19" inside the text.
    static void typeKeys(const QString& keys)
    {
        for (const QChar ch : keys) {
            QWidget* target = QApplication::focusWidget();
            ASSERT_NE(target, nullptr) << "nothing has the focus";
            if (ch == u'\t')
                QTest::keyClick(target, Qt::Key_Tab);
            else if (ch == u'\r')
                QTest::keyClick(target, Qt::Key_Return);
            else if (ch == u'\x1b')
                QTest::keyClick(target, Qt::Key_Escape);
            else if (ch == u'\x02')
                QTest::keyClick(target, Qt::Key_F2);
            else if (ch == u'\x19')
                QTest::keyClick(target, Qt::Key_Backtab, Qt::ShiftModifier);
            else if (ch.isUpper()) // with Shift pressed and released around it, as a keyboard does
                QTest::keyClick(target, ch.toLatin1(), Qt::ShiftModifier);
            else
                QTest::keyClicks(target, QString(ch));
            settle();
        }
    }

    // Keys typed faster than the program handles them: every key is queued at the window before the
    // first is handled, and each goes to whatever has the focus when its turn comes, as a quick
    // typist's keys do.
    void typeBurst(const QString& keys)
    {
        QWindow* window = screen().windowHandle();
        ASSERT_NE(window, nullptr);
        auto post = [window](QEvent::Type type, int key, Qt::KeyboardModifiers modifiers,
                             const QString& text) {
            QCoreApplication::postEvent(window, new QKeyEvent(type, key, modifiers, text));
        };
        for (const QChar ch : keys) {
            const Qt::Key key = ch == u'\r'   ? Qt::Key_Return
                                : ch == u'\t' ? Qt::Key_Tab
                                              : QTest::asciiToKey(ch.toLatin1());
            const QString text = ch == u'\t' ? QString() : QString(ch);
            // A capital is typed with Shift held, which is a key of its own.
            const bool shifted = ch.isUpper();
            const Qt::KeyboardModifiers modifiers = shifted ? Qt::ShiftModifier : Qt::NoModifier;
            if (shifted)
                post(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier, {});
            post(QEvent::KeyPress, key, modifiers, text);
            post(QEvent::KeyRelease, key, modifiers, text);
            if (shifted)
                post(QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier, {});
        }
        settle();
    }

    // A click on the cell, then the keys.
    static void typeInCell(widgets::DBGrid* grid, int row, int column, const QString& keys)
    {
        clickCell(grid, row, column);
        typeKeys(keys);
    }

    // Types text that is no number into a number cell and presses Return: the message is shown, the
    // editor stays open with the text; Esc then drops it.
    void expectNumberRefused(widgets::DBGrid* grid, int row, int column)
    {
        typeInCell(grid, row, column, "abc\r");
        ASSERT_EQ(boxes.shown().size(), 1);
        const QString caption = grid->model()->headerData(column, Qt::Horizontal).toString().simplified();
        EXPECT_EQ(boxes.shown()[0].text,
                  caption + ": 'abc' is not a number.\n\nCorrect it, or press Esc to drop the edit.");
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->text(), "abc");
        typeKeys("\x1b");
        boxes.clear();
    }

    static void press(QAbstractButton* button)
    {
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled()) << button->text().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }

    static void press(widgets::DBNavigator* navigator, widgets::NavigateButton which)
    {
        press(navigator->button(which));
    }

    QList<QVariantMap> rows(const char* file)
    {
        return dbfRows(data().CostrelDatabase.folder() + QLatin1Char('/') + QLatin1String(file));
    }

    // The records still in use, in file order: those whose DELETEDX is false.
    QList<QVariantMap> live(const char* file)
    {
        QList<QVariantMap> out;
        for (const QVariantMap& row : rows(file))
            if (!row.value("DELETEDX").toBool())
                out << row;
        return out;
    }

    // Bids numbered one after another from the given last number, as the bid number dialog sets it.
    void numberBidsInTurnFrom(double lastGiven)
    {
        data::ProgramOptions options = data::ProgramOptions::read(data().ParamsTable);
        options.BIDNOTYPE = 1;
        options.BIDNO = lastGiven;
        options.write(data().ParamsTable, {QStringLiteral("BIDNOTYPE"), QStringLiteral("BIDNO")});
    }

    // Records written straight into a table file of the data folder, as another workstation or an
    // earlier run left them (DELETEDX false and UPDATE 1 unless given); the program sees them after
    // the next start.
    void putRecords(const char* file,
                    const std::vector<std::vector<std::pair<const char*, QVariant>>>& records)
    {
        dataset::TableComponent t;
        t.setDatabase(&data().CostrelDatabase);
        t.setTableName(QLatin1String(file));
        t.open();
        for (const auto& fields : records)
            appendRecord(t, fields);
        t.close();
    }

    // The bytes of a table file of the data folder.
    QByteArray fileBytes(const char* file)
    {
        QFile f(data().CostrelDatabase.folder() + QLatin1Char('/') + QLatin1String(file));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // One field of the live records of a file, in file order.
    QStringList values(const char* file, const char* field)
    {
        QStringList out;
        for (const QVariantMap& row : rows(file))
            out << row.value(QLatin1String(field)).toString().trimmed();
        return out;
    }

    static QStringList& editorWarnings()
    {
        static QStringList warnings;
        return warnings;
    }

    MessageRecorder boxes;

private:
    static void watchMessages(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (text.contains(QLatin1String("editor that does not belong to this view")))
            editorWarnings() << text;
        if (previousHandler_)
            previousHandler_(type, context, text);
    }

    ScopedHome home_;
    std::unique_ptr<ProgramRun> run_;
    static inline QtMessageHandler previousHandler_ = nullptr;
};

} // namespace costrel::test
