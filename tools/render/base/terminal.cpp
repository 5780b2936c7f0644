/*
 * Tells whether stdout and stderr are terminals, using isatty, and finds stderr's width from the
 * console or the terminal, then $COLUMNS, then 80.
 */
#include "terminal.h"

#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace varcanza::render {

namespace {

bool IsATerminal(std::FILE* stream)
{
#ifdef _WIN32
    return _isatty(_fileno(stream)) != 0;
#else
    return isatty(fileno(stream)) != 0;
#endif
}

} // namespace

bool StderrIsATerminal() { return IsATerminal(stderr); }

bool StdoutIsATerminal() { return IsATerminal(stdout); }

int StderrColumns()
{
#ifdef _WIN32
    CONSOLE_SCREEN_BUFFER_INFO info;
    // Counts the visible window, not the whole screen buffer: Right - Left + 1.
    if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info))
        return info.srWindow.Right - info.srWindow.Left + 1;
#else
    winsize size{};
    // A width of zero, as some pseudo-terminals report, counts as unknown.
    if (ioctl(fileno(stderr), TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
#endif
    if (const char* columns = std::getenv("COLUMNS")) {
        // atoi gives 0 for text that is not a number, which the next check rejects.
        const int value = std::atoi(columns);
        if (value > 0)
            return value;
    }
    return 80;
}

} // namespace varcanza::render
