#include "core/main_screen.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Costrel Works");
    costrel::core::TMainScreen window;
    window.show();
    return QApplication::exec();
}
