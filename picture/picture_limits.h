#pragma once

// How large a picture the program reads and how large a canvas it makes: the
// limits guard memory and time, so that a mistaken or hostile file or size
// fails at once with a clear message instead of taking all memory or minutes.

#include <QtGlobal>

namespace varcanza {

// A decoded picture, whatever its file: at most this many pixels (160 MB at
// the 4 bytes a pixel of Qt's RGB32) and this long a side. A picture read at
// its full size, as the window shows its pictures, must fit these itself.
inline constexpr int MaxPictureSide = 16384;
inline constexpr qint64 MaxDecodedPixels = 40'000'000;

// A file read straight to a smaller size may claim more, when the caller
// needs less of it: JPEG (decoded at 1/2, 1/4 or 1/8 of each side from its
// transform), PNG and TIFF (read a row at a time, each block of rows averaged
// as it arrives) and WebP (scaled by libwebp as it decodes). The pixels kept
// still fit the limits above, while these bound the decoding time, which
// grows with the file's own pixels even when few are kept (a detailed
// 50-megapixel photo takes about half a second, the largest a few seconds).
// 400 megapixels is four times a medium-format camera's photo; 65500 is
// libjpeg's own limit.
inline constexpr int MaxScaledPictureSide = 65500;
inline constexpr qint64 MaxScaledPicturePixels = 400'000'000;

// A file whose format has no such decoding (HEIC, AVIF) is decoded whole
// before it is scaled to what the caller needs, and its full size freed: at
// most this many pixels then, about 300 MB at the peak (a 48-megapixel
// phone's photo, 8064 x 6048, fits). Whole, it must fit the limits above.
inline constexpr qint64 MaxScaledAfterDecodingPixels = 50'000'000;

// A canvas the program draws on and writes out, such as an export's frames.
inline constexpr int MaxCanvasSide = 16384;
inline constexpr qint64 MaxCanvasPixels = 40'000'000;

} // namespace varcanza
