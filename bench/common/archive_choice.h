#pragma once

#include "core/main_screen.h"
#include "exchange/backup_media_panel.h"
#include "platform/widgets/message_box.h"

#include <QFileInfo>
#include <QListWidget>

#include <stdexcept>

namespace costrel::bench {

// Every box answered Yes while it lives.
class YesToAll : public widgets::MessageSink {
public:
    YesToAll() { widgets::installMessageSink(this); }
    ~YesToAll() override { widgets::installMessageSink(nullptr); }
    widgets::MessageButton show(const widgets::MessageRequest&) override
    {
        return widgets::MessageButton::Yes;
    }
};

// Shows the archive's folder on the Utilities tab and picks the archive in its file list as a click
// would, ready for "Smart restore". After a restore the program asks for a restart and closes; a
// bench's window stays to be measured.
inline exchange::BackupMediaPanel& chooseArchiveToRestore(core::TMainScreen& screen, const QString& archive)
{
    auto* panel = screen.Utilities ? screen.Utilities->findChild<exchange::BackupMediaPanel*>() : nullptr;
    if (!panel)
        throw std::runtime_error("no backup panel");
    screen.State.BackupFolder = QFileInfo(archive).path();
    panel->ShowBackupFolder();
    const QList<QListWidgetItem*> items =
        panel->FileListBox->findItems(QFileInfo(archive).fileName(), Qt::MatchExactly);
    if (items.isEmpty())
        throw std::runtime_error("the archive is not in the file list");
    panel->FileListBox->setCurrentItem(items.first());
    screen.State.CloseMainWindow = [] {};
    return *panel;
}

} // namespace costrel::bench
