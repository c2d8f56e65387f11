#pragma once

#include <QString>

class QWidget;

namespace costrel::widgets {

// Where file and folder pickers go. The default shows Qt's dialogs; tests queue answers instead.
class FileDialogSink {
public:
    virtual ~FileDialogSink() = default;
    // Returns the chosen path, or an empty text for a cancelled dialog.
    virtual QString answer(const QString& caption, const QString& folder, const QString& filter) = 0;
};

void installFileDialogSink(FileDialogSink* sink);

QString getOpenFileName(QWidget* parent, const QString& caption, const QString& folder = {},
                        const QString& filter = {});
QString getSaveFileName(QWidget* parent, const QString& caption, const QString& folder = {},
                        const QString& filter = {});
QString getExistingDirectory(QWidget* parent, const QString& caption, const QString& folder = {});

} // namespace costrel::widgets
