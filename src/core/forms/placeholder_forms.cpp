#include "core/forms/placeholder_forms.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace costrel::core::forms {

PlaceholderForm::PlaceholderForm(const QString& className, const QString& caption)
{
    setObjectName(className);
    setWindowTitle(caption);
    // Its window opens from its buttons already, so a click is never lost without a word.
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(caption + QStringLiteral(": not available in this version."), this);
    text->setObjectName(QStringLiteral("PlaceholderText"));
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void PlaceholderForm::ShowDialog()
{
    exec();
}

void PlaceholderForm::ShowModeless()
{
    show();
    raise();
    activateWindow();
}

} // namespace costrel::core::forms
