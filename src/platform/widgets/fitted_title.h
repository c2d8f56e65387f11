#pragma once

#include <QString>

class QGroupBox;

namespace costrel::widgets {

// Shows a group box's title within the box, however long the name it carries: a title wider than the
// box ends in "…" and shows whole as the box's hint. It follows the box's width.
void SetFittedTitle(QGroupBox& box, const QString& title);
QString FullTitle(const QGroupBox& box);

} // namespace costrel::widgets
