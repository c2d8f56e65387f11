#include "platform/widgets/dialog_places.h"

#include "platform/widgets/screen_fit.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QVariant>

namespace costrel::widgets {

namespace {

const char* const LeftCorner = "costrelLeftFrameCorner";

class DialogPlaces : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        // A window minimised and restored by the window manager stays where it is.
        if ((type != QEvent::Hide && type != QEvent::Show) || event->spontaneous())
            return false;
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (!dialog || !dialog->isWindow())
            return false;
        if (type == QEvent::Hide) {
            if (dialog->testAttribute(Qt::WA_WState_Created))
                dialog->setProperty(LeftCorner, dialog->pos());
            return false;
        }
        const QVariant left = dialog->property(LeftCorner);
        if (!left.isValid())
            return false; // the first opening: placed as the program or the dialog itself chose
        // Qt centres a dialog again at every opening unless it was moved; a move by the program since
        // the dialog closed is its own choice of place.
        if (dialog->testAttribute(Qt::WA_Moved) && dialog->pos() != left.toPoint())
            return false;
        // The corner given again before the window is mapped, so that the window manager frames it
        // there rather than putting its frame where the inside was.
        PlaceFrameOnScreen(*dialog, left.toPoint(), ScreenFit::TitleBar);
        return false;
    }
};

} // namespace

void KeepDialogPlaces(QApplication& app)
{
    app.installEventFilter(new DialogPlaces(&app));
}

} // namespace costrel::widgets
