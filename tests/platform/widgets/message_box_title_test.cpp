// Every message box of the program is wide enough for its title: the title bar of the window manager
// writes it in bold beside an icon and three buttons, and a box sized only to its text cut it
// ("Cos…orks"). The titles are those the program's sources give its boxes.
#include "platform/widgets/message_box.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QFontMetrics>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>

#include <set>

using namespace costrel::widgets;

namespace {

// The literals inside the calls that show a box, from the call's "(" to its matching ")", and the
// captions given to a request by name.
std::set<QString> boxTitlesIn(const QString& text)
{
    std::set<QString> titles;
    static const QRegularExpression call(
        QStringLiteral(R"(\b(showMessage|showError|ShowBox|showBox|systemMessage|ShowBdeError)\s*\()"));
    static const QRegularExpression literal(QStringLiteral(R"re("((?:[^"\\\n]|\\.)*)")re"));
    static const QRegularExpression named(QStringLiteral(
        R"re((caption|Caption|Advisory|ApplicationName)\s*=\s*QStringLiteral\("([^"\n]*)"\))re"));
    for (auto m = call.globalMatch(text); m.hasNext();) {
        const auto found = m.next();
        int depth = 1;
        qsizetype end = found.capturedEnd();
        for (; end < text.size() && depth > 0; ++end)
            depth += text[end] == u'(' ? 1 : text[end] == u')' ? -1 : 0;
        const QString arguments = text.mid(found.capturedEnd(), end - found.capturedEnd());
        for (auto l = literal.globalMatch(arguments); l.hasNext();)
            if (const QString value = l.next().captured(1); !value.isEmpty() && value.size() <= 60)
                titles.insert(value);
    }
    for (auto m = named.globalMatch(text); m.hasNext();)
        titles.insert(m.next().captured(2));
    return titles;
}

std::set<QString> programBoxTitles()
{
    std::set<QString> titles;
    QDirIterator files(qEnvironmentVariable("COSTREL_TEST_SOURCE_DIR") + QStringLiteral("/src"),
                       {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly))
            titles.merge(boxTitlesIn(QString::fromUtf8(file.readAll())));
    }
    return titles;
}

// What the title bar needs: the title in bold, and the window manager's icon and three buttons.
int titleBarNeeds(const QString& title)
{
    QFont bold = QApplication::font();
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(title) + 4 * 24;
}

// Shows the box as the program does and reads its width while it waits for an answer.
int shownBoxWidth(const QString& title)
{
    int width = -1;
    QTimer::singleShot(0, [&width] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            width = box->frameGeometry().width();
            box->reject();
        }
    });
    showMessage(QStringLiteral("OK"), title, MessageIcon::Information);
    return width;
}

TEST(MessageBoxTitle, TheSourcesTitlesAreFound)
{
    const std::set<QString> titles = programBoxTitles();
    for (const char* known : {"Costrel Works", "QuickBooks advisory", "Create database name error", "Error"})
        EXPECT_TRUE(titles.count(QString::fromLatin1(known))) << known;
}

TEST(MessageBoxTitle, EveryBoxOfTheProgramShowsItsTitleWhole)
{
    const int screenWidth = QGuiApplication::primaryScreen()->availableGeometry().width();
    for (const QString& title : programBoxTitles()) {
        const int width = shownBoxWidth(title);
        ASSERT_GT(width, 0) << "no box shown for " << title.toStdString();
        EXPECT_GE(width, std::min(titleBarNeeds(title), screenWidth)) << title.toStdString();
    }
}

TEST(MessageBoxTitle, ALongTextStillSetsTheWidthWhereItIsWiderThanTheTitle)
{
    const QString text(300, u'x');
    int width = -1;
    QTimer::singleShot(0, [&width] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            width = box->width();
            box->reject();
        }
    });
    showMessage(text, QStringLiteral("Note"), MessageIcon::Warning);
    EXPECT_GT(width, titleBarNeeds(QStringLiteral("Note")));
}

} // namespace
