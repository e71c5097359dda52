#pragma once

#include <functional>

class NetworkInterfaceSelector;

namespace tl {

// Runs the start-up choice of the network interface; true when the user
// accepted one. The program's own runs the selector's modal dialog.
using InterfaceChooser = std::function<bool(NetworkInterfaceSelector& selector)>;

// The whole run of trellane on the calling thread: Qt set-up, the log file
// (rotated, then "started..."), the interface choice (refused: -1, no
// window), the main window, the application context with its discovery
// scanner, the event loop, and the shutdown (the scene closed and the
// scanner released before the window goes). Returns the event loop's
// result; an exception that escapes start-up, the loop or the shutdown is
// logged ("exited with exception: ") and gives 1. Creates and destroys
// its own application object, so no other may exist.
int qMain(int argc, char** argv, const InterfaceChooser& chooser = InterfaceChooser());

// The application palette of trellane: the programs' dark palette and the
// tool-tip style sheet. Needs the application object.
void applyApplicationPalette();

}  // namespace tl
