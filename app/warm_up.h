#pragma once

// WarmUp: start-up work begun on a second thread.

#include <QByteArray>

#include <functional>
#include <thread>

namespace varcanza {

// Work that the window's start needs anyway, begun on a second thread so
// that it runs beside the main thread's own work instead of after it.
// Wait() before the main thread needs the work done; the destructor waits too.
class WarmUp {
public:
    explicit WarmUp(const std::function<void()>& work);
    WarmUp(const WarmUp&) = delete;
    WarmUp& operator=(const WarmUp&) = delete;
    ~WarmUp();

    void Wait();

private:
    std::thread thread_;
};

// Reads the system's font configuration, where Qt finds its fonts through
// fontconfig: fontconfig parses a dozen XML files and maps its caches, the
// largest part of the first measurement of a text, which the window makes
// before it first shows. Qt reads the configuration only once, so it then
// finds it ready; wait before any text is measured, so that Qt does not read
// it a second time beside this thread. Needs no application object: it can
// run while Qt connects to the window system. Elsewhere it does nothing.
void ReadFontConfiguration();

// Loads Qt's decoder for a picture format (its image plugin and the library
// behind it), which then stays loaded for the pictures read later. Needs
// the application object.
void LoadPictureDecoder(const QByteArray& format);

} // namespace varcanza
