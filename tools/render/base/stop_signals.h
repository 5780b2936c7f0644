#pragma once

// Stop signals (SIGINT, SIGTERM, SIGHUP): caught, and turned into an
// exception between two steps of the work.

#include <string>

namespace varcanza::render {

// SIGINT (Ctrl-C), SIGTERM and SIGHUP (a closed terminal) end an export
// between two frames, through the same clean-up as any failure; the tool then
// exits with 128 + the signal's number, as shells do.
void CatchStopSignals();

// Thrown by ThrowIfStopped once a stop signal has come.
struct Stopped {
    int signal;
};

void ThrowIfStopped();

// The signal's name, such as "SIGHUP".
std::string SignalName(int signal);

} // namespace varcanza::render
