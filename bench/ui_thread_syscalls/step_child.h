#pragma once

namespace costrel::bench {

// The child of bench_ui_thread_syscalls: "--child HOME STEP [ARGUMENT]" starts the program on HOME
// and does one step as a user does, marking its begin and end in the trace (stepMarker) on the
// window's thread. Steps:
//   start              a start (the step is the start itself)      close  a start, then the window closed
//   pack               a start with the pack due (the step is the start itself)
//   restore ARCHIVE    the archive chosen in the Utilities tab's file list and "Smart restore" clicked
//   sort ITEM          the Parts tab shown, then the item of its "Sort by" group clicked
//   plus               the Parts tab shown, then the parts navigator's "+" clicked
//   changeid           the setup's organization ID set to the database's own plus one, and "Change ID"
//                      clicked
//   backup             the Utilities tab shown, then "Backup to file" clicked
//   setup              the Utilities tab shown, then "Setup" clicked (the step ends a while after the
//                      dialog shows; it is then closed with Esc)
//   find PHRASE        the Parts tab shown and PHRASE typed into its find box, then "Find" clicked
//   visit TITLE        the tab TITLE shown for the first time after the start
//   tab TITLE          the parts list sorted by "Description" (not counted), then the tab TITLE shown
//   scroll [ITEM]      the parts list sorted by ITEM (not counted; none: unsorted), then its scroll bar
//                      dragged top to bottom with the mouse
// Prints "pid N", the step's wall-clock span (step_from, step_to), its seconds and the window thread's
// major page faults during it, and "failed<TAB>why" when the step could not be done.
int runStepChild(int argc, char** argv);

} // namespace costrel::bench
