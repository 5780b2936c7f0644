/*
 * Records the latest stop signal in a flag whose handler does nothing else. ThrowIfStopped turns
 * that flag into a Stopped exception wherever the work polls it, once CatchStopSignals has
 * installed the handler.
 */
#include "stop_signals.h"

#include <csignal>

namespace varcanza::render {

namespace {

volatile std::sig_atomic_t stopSignal = 0;

// The handler only stores the number, since writing a sig_atomic_t is about all a handler may
// safely do.
extern "C" void NoteStop(int signal) { stopSignal = signal; }

constexpr int Signals[] = {
    SIGINT,
    SIGTERM,
#ifdef SIGHUP
    SIGHUP,
#endif
};

} // namespace

void CatchStopSignals()
{
    for (const int signal : Signals) {
#ifdef _WIN32
        std::signal(signal, NoteStop);
#else
        struct sigaction action {};
        action.sa_handler = NoteStop;
        // No signals are blocked while the handler runs, and no flags are set.
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
#endif
    }
}


void ThrowIfStopped()
{
    if (stopSignal != 0)
        throw Stopped{stopSignal};
}

std::string SignalName(int signal)
{
    switch (signal) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
#ifdef SIGHUP
    case SIGHUP:
        return "SIGHUP";
#endif
    }
    return "signal " + std::to_string(signal);
}

} // namespace varcanza::render
