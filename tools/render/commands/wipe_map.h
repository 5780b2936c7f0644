#pragma once

// Wipe maps ("luma" files) for video editors: a grey picture of an effect's
// order, darker pixels changing first. An editor's wipe shows the second clip
// wherever the map is darker than a threshold that rises over the transition.
//
// Grey levels: the pixels the run reaches are numbered by their first step
// (rank 0 for the first pixel revealed, up to R - 1), and rank r gets level
// floor(r * L / R), where L is the number of levels: maxval + 1, or maxval
// when some pixels are never reached, which get maxval (white). So the first
// pixel is black, the levels rise along the order and are shared out evenly
// (R / L pixels a level, when R > L), and the pixels below any threshold are
// exactly the first pixels of the order. --invert numbers the order backwards;
// pixels never reached stay white.

#include "catalogue.h"
#include "reveal_map.h"

#include <QImage>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace varcanza::render {

// A wipe map's file format, from the name of --out or, with --all, --format.
enum class WipeMapFormat { Pgm, Png };

// What varcanza-render wipe-map asks for: one effect's map to a .pgm or .png
// file, or with --all every effect's into a folder.
struct WipeMapOptions {
    std::optional<EffectSettings> effect; // empty for --all
    std::int32_t width = 1920;
    std::int32_t height = 1080;
    int bits = 16;       // 16 or 8
    bool invert = false; // the order backwards
    WipeMapFormat format = WipeMapFormat::Pgm;
    std::string out; // the file, or for --all the folder
    bool overwrite = false;
    bool quiet = false;
};

struct WipeMapLevels {
    int bits = 16;       // 16 or 8
    bool invert = false; // the order backwards
};

// Every pixel's level, row by row, from 0 to 2^bits - 1.
std::vector<std::uint16_t> GreyLevels(const RevealMap& map, const WipeMapLevels& levels);

// A binary PGM (P5): 16-bit big-endian samples with maxval 65535, or 8-bit with 255.
std::string PgmFile(std::int32_t width, std::int32_t height, const std::vector<std::uint16_t>& grey, int bits);

// A grey picture: Format_Grayscale16, or Format_Grayscale8 for 8 bits.
QImage GreyImage(std::int32_t width, std::int32_t height, const std::vector<std::uint16_t>& grey, int bits);

// The file's bytes: the map of `effect` at `width` x `height`. Throws
// RenderError for a run that overflows its 16-bit counters.
std::string WipeMapFile(const EffectSettings& effect, std::int32_t width, std::int32_t height,
                        const WipeMapLevels& levels, WipeMapFormat format);

// The maps --all writes: every effect with the option sets worth a place in
// an editor's list, each with its file name without the ending, such as
// "varcanza-interlace-3-passes-by-columns".
struct NamedEffect {
    std::string name;
    EffectSettings effect;
};
std::vector<NamedEffect> EditorWipeMaps();

// varcanza-render wipe-map: writes the map, or with --all every map, as
// export writes: under temporary names, each put in place when all are
// complete; an existing file is replaced only with --overwrite. Reports on
// stderr; returns the exit status (1 on failure, 128 + n when signal n stopped
// it; every target as it was).
int RunWipeMap(const WipeMapOptions& options);

} // namespace varcanza::render
