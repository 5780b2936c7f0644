#pragma once

#include <thread>

namespace varcanza {

// Reads the system's font configuration on a thread of its own, while the
// main thread connects to the window system. The window measures its
// captions before it first shows, and reading the configuration (fontconfig
// parses a dozen XML files and maps its caches) is the largest part of the
// first measurement; Qt reads it once, so on the main thread it then finds
// it ready. Where Qt does not use fontconfig, nothing is done.
class FontWarmUp {
public:
    FontWarmUp();
    FontWarmUp(const FontWarmUp&) = delete;
    FontWarmUp& operator=(const FontWarmUp&) = delete;
    ~FontWarmUp();

    // Waits until the configuration is read. Call it before any text is
    // measured or drawn, so that Qt does not read the configuration a
    // second time beside this thread.
    void Wait();

private:
    std::thread thread_;
};

} // namespace varcanza
