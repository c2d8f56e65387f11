#pragma once

#include <QString>

namespace costrel::core {

// The window caption: on the Bid document tab from the bid and its customer, on every other tab
// from the data alias and the current estimate (descriptions and name already trimmed).
QString SelectionCaption(bool bidDocument, const QString& alias, const QString& estimate, const QString& bid,
                         const QString& customer);

} // namespace costrel::core
