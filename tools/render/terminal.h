#pragma once

namespace varcanza::render {

// Whether stderr is a terminal, where a progress bar can be redrawn in place.
bool StderrIsATerminal();

} // namespace varcanza::render
