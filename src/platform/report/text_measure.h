#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <vector>

namespace costrel::report {

// Fonts and text metrics of reports. Every width and height is in units of 1/96 inch and comes
// from one reference device at 96 dots per inch, with hinting off, so what a band measures is
// what the printer and the PDF draw.

// The font as reports use it: "Arial" becomes a metric-compatible face where Arial is missing.
QFont reportFont(const QString& family = QStringLiteral("Arial"), double points = 10, bool bold = false,
                 bool italic = false);
QFont resolvedFont(const QFont& font);

double textWidth(const QFont& font, const QString& text);
double lineHeight(const QFont& font);

// One laid-out line: pieces at their offsets from the left edge (a tab starts a new piece).
struct LinePiece {
    double x = 0;
    QString text;
};
using LaidOutLine = std::vector<LinePiece>;

// Breaks text into lines no wider than width: at line feeds, then between words. A tab moves to
// the next of tabStops (units from the left edge; past the last stop, every tabInterval). A word
// wider than the whole line is broken after its last hyphen that fits, or else between characters,
// so no text is ever dropped.
std::vector<LaidOutLine> layOutText(const QFont& font, const QString& text, double width,
                                    const std::vector<double>& tabStops = {}, double tabInterval = 48);

// The plain words of word wrap without tabs: the lines as texts.
QStringList wrapText(const QFont& font, const QString& text, double width);

} // namespace costrel::report
