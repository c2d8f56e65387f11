#pragma once

class QApplication;

namespace costrel::widgets {

// Dialogs the program keeps and opens again come back where they were left: the corner of the frame
// when a dialog closes is given again before it shows, the way the main window's stored corner is
// given (the frame's, moved in only as far as its title bar needs). A dialog that the program has
// moved to a place of its own since it closed keeps that place.
void KeepDialogPlaces(QApplication& app);

} // namespace costrel::widgets
