#pragma once

#include <stdexcept>

namespace varcanza::render {

// A failure that ends an export with exit status 1; the message names the
// file or option.
class ExportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace varcanza::render
