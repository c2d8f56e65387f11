#include "platform/widgets/db_memo.h"
#include "platform/widgets/failure_guard.h"

#include <QScopedValueRollback>

namespace costrel::widgets {

DBMemo::DBMemo(QWidget* parent) : QPlainTextEdit(parent), link_([this] { load(); }, this)
{
    connect(this, &QPlainTextEdit::textChanged, this, widgets::guarded([this] {
                if (!settingText_ && !link_.loading())
                    link_.write(toPlainText());
            }));
}

void DBMemo::load()
{
    setEnabled(link_.active());
    QString text = link_.value().toString();
    // A text that could not be read is not typed over: the box stays empty and says why.
    const QString failure = link_.readFailure();
    setReadOnly(!failure.isEmpty());
    setPlaceholderText(failure.isEmpty() ? QString()
                                         : QStringLiteral("This text could not be read: ") + failure);
    if (text == toPlainText())
        return;
    const QScopedValueRollback setting(settingText_, true);
    setPlainText(text);
}

} // namespace costrel::widgets
