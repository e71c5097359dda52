#pragma once

#include <QString>

#include <functional>

class NetworkInterfaceSelector;

namespace kl {

// Runs the start-up choice of the network interface; true when the user
// accepted one. The program's own runs the selector's modal dialog.
using InterfaceChooser = std::function<bool(NetworkInterfaceSelector& selector)>;

// The whole run of voxtrel on the calling thread: Qt set-up, the interface
// choice (refused: -1, before any window or log file exists), the main
// window, the log file, the event loop and the shutdown in order. Returns
// the exit code; an exception that escapes is logged ("exited with
// exception: ") and gives 1. Creates and destroys its own application
// object, so no other may exist.
int qMain(int argc, char** argv, const InterfaceChooser& chooser = InterfaceChooser());

// The log file path chosen at start-up; empty before.
QString logPath();

}  // namespace kl
