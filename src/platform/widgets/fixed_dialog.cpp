#include "platform/widgets/fixed_dialog.h"

#include "platform/widgets/screen_fit.h"

#include <QDialog>
#include <QEvent>
#include <QLayout>

namespace costrel::widgets {

Qt::WindowFlags SystemMenuOnlyFlags(bool staysOnTop)
{
    // CustomizeWindowHint names the buttons one by one: without it the title bar gets them all.
    Qt::WindowFlags flags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                            Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (staysOnTop)
        flags |= Qt::WindowStaysOnTopHint;
    return flags;
}

void FixSizeToLayout(QWidget& dialog, QSize least)
{
    dialog.setMinimumSize(0, 0);
    dialog.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (QLayout* layout = dialog.layout())
        layout->activate();
    dialog.setFixedSize(dialog.sizeHint().expandedTo(dialog.minimumSizeHint()).expandedTo(least));
    WidenForTitle(dialog);
}

namespace {

class CentreAtFirstShow : public QObject {
public:
    explicit CentreAtFirstShow(QDialog& dialog) : QObject(&dialog), dialog_(dialog)
    {
        dialog.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::Show || event->spontaneous())
            return false;
        dialog_.removeEventFilter(this);
        CentreOnScreen(dialog_);
        deleteLater();
        return false;
    }

private:
    QDialog& dialog_;
};

} // namespace

void CentreOnScreenAtFirstShow(QDialog& dialog)
{
    new CentreAtFirstShow(dialog);
}

} // namespace costrel::widgets
