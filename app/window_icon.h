#pragma once

// The window's icon, drawn in code.

#include <QIcon>
#include <QImage>

namespace varcanza {

// The 32 x 32 window icon: a framed landscape whose left part a second
// picture has wiped over.
QIcon WindowIcon();

// The same pixels as an image, for the icon files made at build time.
QImage WindowIconImage();

} // namespace varcanza
