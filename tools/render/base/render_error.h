#pragma once

// RenderError: the failure every varcanza-render command reports as one line.

#include <stdexcept>
#include <string>

namespace varcanza::render {

// A failure that ends a command with `Status()` (1 unless said otherwise: 2
// for a value the command line gave that cannot be used); the message names
// the file or option.
class RenderError : public std::runtime_error {
public:
    explicit RenderError(const std::string& message, int status = 1) : std::runtime_error(message), status_(status) {}

    int Status() const { return status_; }

private:
    int status_;
};

} // namespace varcanza::render
