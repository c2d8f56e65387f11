#include "core/main_screen.h"

#include <QStatusBar>
#include <QTabWidget>

namespace costrel::core {

const QStringList& TMainScreen::tabCaptions()
{
    static const QStringList captions{"Customers", "Estimate",     "Parts and materials", "Labor",
                                      "Bid contents", "Bid document", "My company",          "Utilities"};
    return captions;
}

TMainScreen::TMainScreen(QWidget* parent) : QMainWindow(parent), tabs_(new QTabWidget(this))
{
    setWindowTitle("Costrel Works");
    for (const QString& caption : tabCaptions())
        tabs_->addTab(new QWidget(tabs_), caption);
    setCentralWidget(tabs_);
    statusBar();
    resize(890, 600);
}

} // namespace costrel::core
