#pragma once

// The window's one way of reporting a fatal error: a box, a line on stderr
// and a non-zero exit.

#include <QString>

#include <exception>
#include <stdexcept>

class QWidget;

namespace varcanza {

inline constexpr int FatalExitStatus = 1;

// The line that tells the user what went wrong.
QString FatalErrorText(const std::exception& error);

// Shows the error in a modal box, writes the same line to stderr and asks the
// running event loop to end the program with FatalExitStatus. The one place
// that reports a fatal error.
void ReportFatalError(const std::exception& error, QWidget* parent);

// Runs a handler's work; an exception becomes a fatal error report here, so
// that none crosses Qt's event loop. Returns whether the work completed.
template <class Work>
bool RunReportingFatalErrors(QWidget* parent, Work&& work) noexcept
{
    try {
        work();
        return true;
    } catch (const std::exception& error) {
        ReportFatalError(error, parent);
    } catch (...) {
        ReportFatalError(std::runtime_error("errore sconosciuto"), parent);
    }
    return false;
}

} // namespace varcanza
