#pragma once

// Facts every front end shares: the two pictures beside the program and the
// colour shown where no picture covers a canvas.

#include <QColor>
#include <QLatin1StringView>

namespace varcanza {

// The pictures beside the program: the upper one spreads over the lower.
inline constexpr QLatin1StringView UpperPictureName("02.jpg");
inline constexpr QLatin1StringView LowerPictureName("01.jpg");

// The light grey behind pictures that do not fill their canvas: Qt's own
// button colour without a desktop theme, fixed, so that one command gives the
// same file on every machine.
inline constexpr QRgb DefaultBackgroundRgb = 0xffefefef;
inline QColor DefaultBackground() { return QColor::fromRgb(DefaultBackgroundRgb); }

} // namespace varcanza
