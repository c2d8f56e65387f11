#pragma once

#include <QString>

class QGroupBox;
class QLabel;

namespace costrel::widgets {

// Shows a group box's title within the box, however long the name it carries: a title wider than the
// box ends in "…" and shows whole as the box's hint. It follows the box's width. The title is shown as
// written: an "&" in it shows as itself.
void SetFittedTitle(QGroupBox& box, const QString& title);
QString FullTitle(const QGroupBox& box);
// The same for a one-line label: a text wider than the label is cut in its middle, so that its start
// and its end show, and shows whole as the label's hint.
void SetFittedText(QLabel& label, const QString& text);

} // namespace costrel::widgets
