#pragma once

#include <QIcon>

namespace varcanza {

// The 32 x 32 window icon: a framed landscape whose left part a second
// picture has wiped over.
QIcon WindowIcon();

} // namespace varcanza
