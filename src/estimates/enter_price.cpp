#include "estimates/enter_price.h"

#include "data/table_schema.h"
#include "estimates/entry_rules.h"
#include "platform/widgets/failure_guard.h"
#include "platform/widgets/message_box.h"
#include "platform/widgets/screen_fit.h"
#include "platform/widgets/typed_number.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace costrel::estimates {

TEnterPrice::TEnterPrice(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("EnterPrice"));
    setWindowTitle(QStringLiteral("EnterPrice"));
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setModal(false);
    Amount = new QLineEdit(this);
    Amount->setObjectName(QStringLiteral("Amount"));
    Amount->setToolTip(QStringLiteral("Enter new amount, press Enter or Ok"));
    Ok = new QPushButton(QStringLiteral("Ok"), this);
    Ok->setObjectName(QStringLiteral("Ok"));
    Ok->setToolTip(QStringLiteral("Update estimate item with this amount"));
    // Enter in the edit confirms once, through the edit, not again through a default button.
    Ok->setAutoDefault(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Amount);
    layout->addWidget(Ok, 0, Qt::AlignHCenter);
    setFixedSize(204, 98);
    connect(Ok, &QPushButton::clicked, this, widgets::guarded([this] { OkClick(); }));
    connect(Amount, &QLineEdit::returnPressed, this, widgets::guarded([this] { OkClick(); }));
}

void TEnterPrice::ShowEnterPrice(const QString& prompt, const Row& row)
{
    if (open_) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
        raise();
        return;
    }
    open_ = true;
    row_ = row;
    setWindowTitle(prompt);
    setFixedSize(204, 98);
    widgets::WidenForTitle(*this);
    Amount->setText(PriceEntryText(row.value));
    shown_.remember({Amount});
    Amount->selectAll();
    show();
    Amount->setFocus();
}

void TEnterPrice::OkClick()
{
    // The amount as shown is rounded to four places: confirmed unchanged, the item keeps its own.
    if (shown_.unchanged()) {
        close();
        return;
    }
    const std::optional<double> amount = ParsePriceEntry(Amount->text());
    if (!amount) {
        status(QStringLiteral("Invalid amount entered"));
        return;
    }
    // Stored whole or not at all: a price the field would cut or round is refused.
    const QString tooLong = widgets::NumberFitRefusal(
        row_.isPart ? QStringLiteral("Price per") : QStringLiteral("Labor rate"), Amount->text(),
        data::NumberFieldInfo(u"estimate.dbf", row_.isPart ? "PRICE" : "RATE"), widgets::TypedIn::Box);
    if (!tooLong.isEmpty()) {
        widgets::showMessage(tooLong, windowTitle(), widgets::MessageIcon::Error);
        return;
    }
    if (!WriteAmount || !WriteAmount(row_, *amount)) {
        status(QStringLiteral("The estimate item is no longer there"));
        close();
        return;
    }
    if (*amount != row_.value)
        status(row_.isPart ? QStringLiteral("Price per updated") : QStringLiteral("Labor rate updated"));
    close();
}

void TEnterPrice::status(const QString& text)
{
    if (ShowStatus)
        ShowStatus(text);
}

// The close box, Esc and a confirmed amount all end here: the window may be opened again.
void TEnterPrice::reject()
{
    open_ = false;
    QDialog::reject();
}

} // namespace costrel::estimates
