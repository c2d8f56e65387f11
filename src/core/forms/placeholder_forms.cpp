#include "core/forms/placeholder_forms.h"

namespace costrel::core::forms {

PlaceholderForm::PlaceholderForm(const QString& className, const QString& caption)
{
    setObjectName(className);
    setWindowTitle(caption);
}

} // namespace costrel::core::forms
