/*
 * Builds a fixed-size, non-modal window with a read-only plain-text log above a status bar;
 * callers clear it, append lines one at a time and place it with showAt, which moves the window
 * before showing it.
 */
#include "sync/sync_trace_window.h"

#include <QPlainTextEdit>
#include <QStatusBar>
#include <QVBoxLayout>

namespace costrel::sync {

TSyncDb::TSyncDb(QWidget* parent) : QDialog(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("TSyncDb"));
    setWindowTitle(QStringLiteral("Sync trace"));
    setModal(false);
    setFixedSize(682, 502);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setReadOnly(true);
    // Always shown, so the text width does not shift as lines arrive.
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    StatusBar = new QStatusBar(this);
    StatusBar->setSizeGripEnabled(false);
    layout->addWidget(Memo, 1);
    layout->addWidget(StatusBar);
}

void TSyncDb::clearTrace()
{
    Memo->clear();
}

void TSyncDb::appendLine(const QString& line)
{
    Memo->appendPlainText(line);
}

void TSyncDb::showAt(const QPoint& topLeft)
{
    move(topLeft);
    show();
}

} // namespace costrel::sync
