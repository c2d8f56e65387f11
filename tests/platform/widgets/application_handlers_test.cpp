// A window's handlers on the application's signals and events run while the window is whole and never
// once its destruction has begun: a tool window of it that dies holding the focus reaches none of them,
// while the handlers of objects outside the window go on running.
#include "platform/widgets/application_handlers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QTest>
#include <QVBoxLayout>

using namespace costrel;

namespace {

// What ran after the window's destructor began, by the kind of handler.
struct Late {
    bool destroying = false;
    QStringList ran;
    void note(const QString& kind)
    {
        if (destroying && !ran.contains(kind))
            ran << kind;
    }
};

// An object of the window installed as an application-wide event filter.
class ApplicationFilter : public QObject {
public:
    ApplicationFilter(QObject* parent, Late& late) : QObject(parent), late_(late)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent*) override
    {
        late_.note(QStringLiteral("event filter"));
        return false;
    }

private:
    Late& late_;
};

// A window with a tool window of its own whose check box holds the focus, as the main window with an
// assembly's detail window. The handlers' objects are made after the tool window, so they outlive its
// check box while the children die.
class Window : public QWidget {
public:
    Window(Late& late, bool detaches) : late_(late), detaches_(detaches)
    {
        tool = new QWidget(this, Qt::Window);
        box = new QCheckBox(QStringLiteral("Add as single item"), tool);
        (new QVBoxLayout(tool))->addWidget(box);
        // The handlers reach only what lives outside the window, so that running late is no fault of
        // their own here: it is only noted.
        connect(qApp, &QApplication::focusChanged, this, [&late] { late.note(QStringLiteral("window")); });
        auto* inside = new QObject(this);
        connect(qApp, &QApplication::focusChanged, inside, [&late] { late.note(QStringLiteral("inside")); });
        new ApplicationFilter(this, late_);
    }
    ~Window() override
    {
        late_.destroying = true;
        if (detaches_)
            widgets::detachFromApplication(*this);
    }

    QWidget* tool = nullptr;
    QCheckBox* box = nullptr;

private:
    Late& late_;
    bool detaches_;
};

// Shows the window's tool window and puts the focus on its check box.
void focusTheToolWindow(Window& window)
{
    window.show();
    window.tool->show();
    QApplication::setActiveWindow(window.tool);
    window.box->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), window.box);
}

TEST(ApplicationHandlersTest, NoneOfAWindowsHandlersRunsOnceItsDestructionHasBegun)
{
    // Without the detaching, each handler runs while the children die: the fixture shows the fault.
    const QStringList everyKind{"window", "inside", "event filter"};
    for (const bool detaches : {false, true}) {
        SCOPED_TRACE(detaches ? "detached" : "not detached");
        Late late;
        auto* window = new Window(late, detaches);
        focusTheToolWindow(*window);
        delete window;
        QStringList ran = late.ran;
        ran.sort();
        QStringList expected = detaches ? QStringList() : everyKind;
        expected.sort();
        EXPECT_EQ(ran, expected);
    }
}

TEST(ApplicationHandlersTest, HandlersOfObjectsOutsideTheWindowStayConnected)
{
    int outsideCalls = 0;
    QObject outsider;
    QObject::connect(qApp, &QApplication::focusChanged, &outsider, [&] { ++outsideCalls; });
    Late late;
    auto* window = new Window(late, true);
    focusTheToolWindow(*window);
    delete window;

    // The focus coming to another window still reaches the handler outside.
    outsideCalls = 0;
    QWidget other;
    auto* box = new QCheckBox(QStringLiteral("other"), &other);
    other.show();
    QApplication::setActiveWindow(&other);
    box->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), box);
    EXPECT_GT(outsideCalls, 0);
    EXPECT_TRUE(late.ran.isEmpty());
}

} // namespace
