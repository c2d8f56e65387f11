#pragma once

// A button of a setup page, named for the code that finds it, with its hint.

#include <QPushButton>
#include <QString>

namespace costrel::setup {

inline QPushButton* PageButton(QWidget* parent, const char* name, const QString& caption,
                               const QString& hint = {})
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    if (!hint.isEmpty())
        b->setToolTip(hint);
    return b;
}

} // namespace costrel::setup
