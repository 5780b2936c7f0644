#pragma once

// The window program's command line: the two pictures it may name and how
// they fill the panes, --help and --version; and starting on a display.

#include "placement.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace varcanza {

// The two pictures the window shows, by their full paths.
struct PicturePaths {
    QString upper;
    QString lower;

    // 02.jpg above 01.jpg, beside the program.
    static PicturePaths Beside(const QString& programFolder);
};

// What the window program is asked on its command line:
//   varcanza [--fit FIT] [UPPER LOWER]   the window, with two pictures of the user's own
//   varcanza --help | -h     how to use it
//   varcanza --version | -v  its version
class CommandLine {
public:
    enum class Request { Window, Help, Version, Mistake };

    // The arguments after the program's name. Relative paths are taken from
    // the current folder; after "--" every argument is a path.
    explicit CommandLine(const QStringList& arguments);
    // The same, straight from main's arguments before Qt has seen them, with
    // Qt's own options (-platform X, -style X, -reverse...) passed over as
    // QApplication will take them out.
    CommandLine(int argc, const char* const* argv);

    Request Asks() const { return request_; }
    // The pictures the user named (both, or none at all).
    const std::optional<PicturePaths>& Pictures() const { return pictures_; }
    // How the named pictures fill the panes: cover unless --fit says otherwise.
    Fit PictureFit() const { return fit_; }
    // What is wrong with the arguments, for a Mistake.
    const QString& Mistake() const { return mistake_; }

    // Writes the help or the version to stdout, or the mistake to stderr, and
    // gives the program's exit status: 0, or 2 for a mistake.
    int Answer() const;

    static QString HelpText();
    static QString VersionText();

private:
    Request request_ = Request::Window;
    std::optional<PicturePaths> pictures_;
    Fit fit_ = Fit::Cover;
    QString mistake_;
};

// Runs `start`, which creates the QApplication. Where no display can be
// reached, Qt ends the program from inside it; this writes one plain line to
// stderr that says so instead of Qt's own lines, and ends the program with
// status 1.
void StartOnDisplay(const std::function<void()>& start);

// The line written when no display can be reached, from the environment's
// DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM.
QString NoDisplayText();

} // namespace varcanza
