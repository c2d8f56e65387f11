/*
 * Cuts owner and every object inside it loose from application-wide senders: the application and,
 * in a GUI application, the style hints and each current screen. Each of these objects is also
 * removed as an application event filter.
 */
#include "platform/widgets/application_handlers.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyleHints>

#include <vector>

namespace costrel::widgets {

void detachFromApplication(QObject& owner)
{
    QCoreApplication* application = QCoreApplication::instance();
    // With no application object there is nothing to be connected to.
    if (!application)
        return;
    std::vector<QObject*> senders{application};
    if (qobject_cast<QGuiApplication*>(application)) {
        senders.push_back(QGuiApplication::styleHints());
        for (QScreen* screen : QGuiApplication::screens())
            senders.push_back(screen);
    }
    QList<QObject*> handlers = owner.findChildren<QObject*>();
    handlers.prepend(&owner);
    for (QObject* handler : handlers) {
        for (QObject* sender : senders)
            QObject::disconnect(sender, nullptr, handler, nullptr);
        application->removeEventFilter(handler);
    }
}

} // namespace costrel::widgets
