#include "window_icon.h"

#include <QImage>
#include <QList>
#include <QPixmap>

#include <array>
#include <string_view>

namespace varcanza {
namespace {

constexpr int kIconSize = 32;

// The standard 16-colour VGA palette.
constexpr std::array<QRgb, 16> kVgaPalette = {
    qRgb(0x00, 0x00, 0x00), // 0 black
    qRgb(0x00, 0x00, 0x80), // 1 dark blue
    qRgb(0x00, 0x80, 0x00), // 2 dark green
    qRgb(0x00, 0x80, 0x80), // 3 dark cyan
    qRgb(0x80, 0x00, 0x00), // 4 dark red
    qRgb(0x80, 0x00, 0x80), // 5 dark magenta
    qRgb(0x80, 0x80, 0x00), // 6 olive
    qRgb(0xc0, 0xc0, 0xc0), // 7 light grey
    qRgb(0x80, 0x80, 0x80), // 8 dark grey
    qRgb(0x00, 0x00, 0xff), // 9 blue
    qRgb(0x00, 0xff, 0x00), // a green
    qRgb(0x00, 0xff, 0xff), // b cyan
    qRgb(0xff, 0x00, 0x00), // c red
    qRgb(0xff, 0x00, 0xff), // d magenta
    qRgb(0xff, 0xff, 0x00), // e yellow
    qRgb(0xff, 0xff, 0xff), // f white
};

// Colour table index of a see-through pixel, just past the palette.
constexpr int kSeeThrough = static_cast<int>(kVgaPalette.size());

// One character per pixel: a hex digit picks a palette colour, '.' is
// see-through.
// clang-format off
constexpr std::array<std::string_view, kIconSize> kIconRows = {
    "................................",
    "...........000..................",
    "...........0f0..................",
    ".00000000000f00000000000000000..",
    ".05555555555f999999999999999908.",
    ".05555555555f999999999999999908.",
    ".05555555555f999999999ee9999908.",
    ".05555555555f9999999eeeeee99908.",
    ".0555cccc555f9999999eeeeee99908.",
    ".055cccccc55f999999eeeeeeee9908.",
    ".055cccccc55f999999eeeeeeee9908.",
    ".055cccccc55f9999999eeeeee99908.",
    ".055cccccc55f9999999eeeeee99908.",
    ".0555cccc555f999999999ee9999908.",
    ".05555555555fbbbbbbbbbbbbbbbb08.",
    ".05555555555fbbbbbbbb2222222208.",
    ".05555555555fbbbbbb222222222208.",
    ".05544455555fbbbb22222222222208.",
    ".05444445555fbbb22222222aaa2208.",
    ".04444444445fb22222222aaaaaaa08.",
    ".04444444444f22222222aaaaaaaa08.",
    ".04444444444f2222222aaaaaaaaa08.",
    ".04444444444faaaaaaaaaaaaaaaa08.",
    ".04444444444faaaaaaaaaaaaaaaa08.",
    ".0ccccccccccfaaaaaaaaaaaaaaaa08.",
    ".0ccccccccccfaaaaaaaaaaaaaaaa08.",
    ".0ccccccccccfaaaaaaaaaaaaaaaa08.",
    ".00000000000f000000000000000008.",
    "..8888888880f088888888888888888.",
    "...........000..................",
    "................................",
    "................................",
};
// clang-format on

// Colour table index for a pixel character, or -1 if it is not one.
constexpr int ColourIndex(char pixel)
{
    if (pixel >= '0' && pixel <= '9')
        return pixel - '0';
    if (pixel >= 'a' && pixel <= 'f')
        return pixel - 'a' + 10;
    if (pixel == '.')
        return kSeeThrough;
    return -1;
}

constexpr bool RowsAreWellFormed()
{
    for (std::string_view row : kIconRows) {
        if (row.size() != kIconSize)
            return false;
        for (char pixel : row) {
            if (ColourIndex(pixel) < 0)
                return false;
        }
    }
    return true;
}

static_assert(RowsAreWellFormed(),
              "every icon row needs 32 pixels, each a hex digit or '.'");

QImage IconImage()
{
    QImage image(kIconSize, kIconSize, QImage::Format_Indexed8);
    QList<QRgb> colourTable(kVgaPalette.begin(), kVgaPalette.end());
    colourTable.append(qRgba(0, 0, 0, 0));
    image.setColorTable(colourTable);

    for (int y = 0; y < kIconSize; ++y) {
        uchar *line = image.scanLine(y);
        for (int x = 0; x < kIconSize; ++x)
            line[x] = static_cast<uchar>(ColourIndex(kIconRows[y][x]));
    }
    return image;
}

} // namespace

QIcon WindowIcon()
{
    return QIcon(QPixmap::fromImage(IconImage()));
}

QImage WindowIconImage()
{
    return IconImage();
}

} // namespace varcanza
