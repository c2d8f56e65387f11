#pragma once

#include <QPointer>
#include <QtGlobal>

class QWidget;

namespace costrel::widgets {

// The splash while the program builds its windows, before the event loop runs. The building is one
// long stretch on the window's thread, so nothing answers the display server meanwhile: the splash is
// put on the screen first, and then painted again, whole, wherever a part of the building calls
// keepSplashPainted() and a while has passed since its last paint. A window uncovered meanwhile thus
// stays blank for one part at most.
class BuildingSplash {
public:
    // Shows `splash` and lets it come on the screen (the only event-loop turns of the building, while
    // nothing else exists); then takes the calls of keepSplashPainted() until destroyed.
    explicit BuildingSplash(QWidget& splash);
    ~BuildingSplash();
    BuildingSplash(const BuildingSplash&) = delete;
    BuildingSplash& operator=(const BuildingSplash&) = delete;

    // Longest time between two paints, in ms, where the building pauses often enough.
    static constexpr int PaintEveryMilliseconds = 15;

    // Paints the splash now.
    void paint();

private:
    friend void keepSplashPainted();
    QPointer<QWidget> splash_;
    qint64 paintedAt_ = 0;
};

// Called between two parts of a long building: paints the splash being built behind, when one is up
// and its last paint is a while ago; does nothing otherwise (a window built with no splash up).
void keepSplashPainted();

} // namespace costrel::widgets
