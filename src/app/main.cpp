#include "core/main_screen.h"
#include "platform/os/single_instance.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Costrel Works");

    costrel::os::SingleInstance instance;
    const bool anotherCopy = instance.anotherCopyRunning();

    costrel::core::TMainScreen window;
    window.show();
    if (anotherCopy) {
        // Like the original program: the second copy's window closes at once and touches nothing.
        std::fprintf(stderr, "Costrel Works is already running.\n");
        QTimer::singleShot(0, &window, &QWidget::close);
    }
    return QApplication::exec();
}
