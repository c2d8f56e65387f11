/*
 * Sends each file or folder picker to the installed sink when there is one, and otherwise to Qt's
 * static QFileDialog functions; the picker returns whatever path either of them gives.
 */
#include "platform/widgets/file_dialog.h"

#include <QFileDialog>

namespace costrel::widgets {

namespace {
// Not owned here; installing null brings back Qt's dialogs.
FileDialogSink* installedSink = nullptr;
}

void installFileDialogSink(FileDialogSink* sink)
{
    installedSink = sink;
}

QString getOpenFileName(QWidget* parent, const QString& caption, const QString& folder, const QString& filter)
{
    if (installedSink)
        return installedSink->answer(caption, folder, filter);
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

QString getSaveFileName(QWidget* parent, const QString& caption, const QString& folder, const QString& filter)
{
    if (installedSink)
        return installedSink->answer(caption, folder, filter);
    return QFileDialog::getSaveFileName(parent, caption, folder, filter);
}

QString getExistingDirectory(QWidget* parent, const QString& caption, const QString& folder)
{
    // A folder picker has no filter, so the sink gets an empty one.
    if (installedSink)
        return installedSink->answer(caption, folder, {});
    return QFileDialog::getExistingDirectory(parent, caption, folder);
}

} // namespace costrel::widgets
