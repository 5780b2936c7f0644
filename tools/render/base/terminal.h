#pragma once

// What the program asks of the terminal: whether stdout and stderr are one,
// and how wide.

namespace varcanza::render {

// Whether stderr is a terminal, where a progress bar can be redrawn in place.
bool StderrIsATerminal();

// Whether stdout is a terminal, where a video would only garble the screen.
bool StdoutIsATerminal();

// How many columns the terminal on stderr has: as it says, else $COLUMNS,
// else 80.
int StderrColumns();

} // namespace varcanza::render
