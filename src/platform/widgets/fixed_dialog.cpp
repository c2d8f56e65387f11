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
    CentreAtFirstShow(QDialog& dialog, ScreenFit fit) : QObject(&dialog), dialog_(dialog), fit_(fit)
    {
        dialog.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (!shown_) {
            if (type != QEvent::Show || event->spontaneous())
                return false;
            shown_ = true;
            CentreOnScreen(dialog_, fit_); // by the frame the other windows have
            if (framed() || dialog_.windowFlags().testFlag(Qt::FramelessWindowHint))
                finish();
            return false;
        }
        // The window manager's own frame for it may differ from the others' (a window of fixed size
        // has no border to drag): once it is known, before the user can move the dialog, it is
        // centred by that frame.
        // (A frame put around the window where it stands moves nothing: the first paint or
        // activation after it is looked at too.)
        const bool looked = type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show ||
                            type == QEvent::Paint || type == QEvent::WindowActivate;
        if (looked && framed()) {
            finish();
            CentreOnScreen(dialog_, fit_);
        }
        return false;
    }

private:
    bool framed() const { return dialog_.frameGeometry() != dialog_.geometry(); }
    void finish()
    {
        dialog_.removeEventFilter(this);
        deleteLater();
    }

    QDialog& dialog_;
    const ScreenFit fit_;
    bool shown_ = false;
};

} // namespace

void CentreOnScreenAtFirstShow(QDialog& dialog, ScreenFit fit)
{
    new CentreAtFirstShow(dialog, fit);
}

} // namespace costrel::widgets
