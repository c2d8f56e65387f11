#include "core/settings_saves_aside.h"

#include "platform/os/settings_writer.h"
#include "platform/widgets/message_box.h"
#include "platform/widgets/told_once.h"

#include <QMetaObject>

namespace costrel::core {

SettingsSavesAside::SettingsSavesAside()
{
    // One writer per process: a second program entry (tests make them one after another) shares it.
    if (os::SettingsWriter::active())
        return;
    // Called on the writer's thread, which ends before this object does; the call posted here is
    // dropped if the object goes first.
    writer_ = std::make_unique<os::SettingsWriter>([this] {
        QMetaObject::invokeMethod(
            this, [this] { showFailures(); }, Qt::QueuedConnection);
    });
}

SettingsSavesAside::~SettingsSavesAside()
{
    if (!writer_)
        return;
    writer_.reset(); // waits for the saves still going out
    showFailures();
}

void SettingsSavesAside::showFailures()
{
    for (const QString& reason : os::SettingsWriter::takeFailures())
        if (widgets::FirstTelling(reason))
            widgets::showError(QStringLiteral("The settings could not be saved.\n%1").arg(reason));
}

} // namespace costrel::core
