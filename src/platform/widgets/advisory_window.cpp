/*
 * Builds the advisory dialog on the stack, parented to the active window: a bold centred text, a
 * centred note hidden when empty, and a single default OK button that accepts. The flags are set
 * before UseButtonlessTitleBar, which keeps the stay-on-top hint and puts its own title strip in
 * place of the frame. The layout is filled before that call, because the call adds the strip's
 * room to the layout's margins.
 */
#include "platform/widgets/advisory_window.h"

#include "platform/widgets/buttonless_title.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace costrel::widgets {

MessageButton showAdvisory(const MessageRequest& request)
{
    QDialog window(QApplication::activeWindow());
    window.setObjectName(QStringLiteral("AdvisoryWindow"));
    window.setWindowTitle(request.caption);
    // A title bar without the system menu, minimise, maximise or close buttons: "OK" closes it.
    window.setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint);
    window.setWindowModality(Qt::ApplicationModal);

    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(16, 16, 16, 12);
    auto* first = new QLabel(request.text, &window);
    first->setObjectName(QStringLiteral("Label1"));
    QFont bold = first->font();
    bold.setBold(true);
    first->setFont(bold);
    first->setAlignment(Qt::AlignCenter);
    first->setWordWrap(true);
    layout->addWidget(first);
    auto* second = new QLabel(request.note, &window);
    second->setObjectName(QStringLiteral("Label2"));
    second->setAlignment(Qt::AlignCenter);
    second->setWordWrap(true);
    second->setVisible(!request.note.isEmpty());
    layout->addWidget(second);
    auto* buttons = new QDialogButtonBox(Qt::Horizontal, &window);
    buttons->setCenterButtons(true);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("Ok"));
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &window, &QDialog::accept);
    layout->addWidget(buttons);
    window.setMinimumWidth(420);
    UseButtonlessTitleBar(window);

    // exec blocks until the dialog closes; its result is not used, so the answer is always Ok.
    window.exec();
    return MessageButton::Ok;
}

} // namespace costrel::widgets
