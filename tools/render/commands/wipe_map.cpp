/*
 * Builds wipe maps from an effect's reveal map. GreyLevels ranks each reached pixel by its first
 * step, using the Ranks bit index, and spreads the ranks evenly over the grey levels. PgmFile, or
 * GreyImage followed by PngBytes, turns the levels into file bytes, and WipeMapFile joins these
 * steps for one effect. EditorWipeMaps expands the catalogue into named option combinations.
 * RunWipeMap writes one map or all of them as output files that are put in place only after every
 * file is complete.
 */
#include "wipe_map.h"

#include "output_file.h"
#include "render_error.h"
#include "render_job.h"
#include "stop_signals.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>

namespace varcanza::render {

namespace {

// Each reached pixel's rank in the order (0 for the first pixel revealed).
// The first steps of the reached pixels are distinct (a step sets one
// pixel), so a pixel's rank is the number of first steps below its own: one
// bit per step, counted a word at a time.
class Ranks {
public:
    explicit Ranks(std::span<const std::uint32_t> firstSteps)
    {
        // Never is skipped so that it takes no bit and does not size the array.
        std::uint32_t top = 0; // one past the largest first step
        for (const std::uint32_t step : firstSteps) {
            if (step != RevealMap::Never)
                top = std::max(top, step + 1);
        }
        // Rounds up to whole 64-bit words: a top of 65 needs two words.
        bits_.resize((static_cast<std::size_t>(top) + 63) / 64);
        for (const std::uint32_t step : firstSteps) {
            if (step != RevealMap::Never)
                bits_[step / 64] |= std::uint64_t{1} << (step % 64);
        }
        before_.resize(bits_.size());
        // before_ holds prefix counts, so Of needs one popcount of a partial word instead of a
        // scan over all earlier words.
        for (std::size_t i = 0; i < bits_.size(); ++i) {
            before_[i] = reached_;
            reached_ += static_cast<std::uint32_t>(std::popcount(bits_[i]));
        }
    }

    // How many pixels the run reaches.
    std::uint32_t Reached() const { return reached_; }
    // The rank of a reached pixel's first step.
    std::uint32_t Of(std::uint32_t step) const
    {
        // Keeps only the bits below `step` in its word. For first steps {3, 5, 70}, Of(70) is
        // before_[1] = 2 plus no lower bits, giving 2, and Of(5) is 0 plus bit 3, giving 1. `step`
        // must be a reached pixel's first step, which keeps step / 64 inside bits_.
        const std::uint64_t lower = bits_[step / 64] & ((std::uint64_t{1} << (step % 64)) - 1);
        return before_[step / 64] + static_cast<std::uint32_t>(std::popcount(lower));
    }

private:
    std::vector<std::uint64_t> bits_;
    std::vector<std::uint32_t> before_; // the set bits in the words before each word
    std::uint32_t reached_ = 0;
};

} // namespace

std::vector<std::uint16_t> GreyLevels(const RevealMap& map, const WipeMapLevels& levels)
{
    const auto firstSteps = map.FirstSteps();
    const Ranks ranks(firstSteps);
    const std::uint32_t maxval = (1u << levels.bits) - 1;
    const std::uint64_t reached = ranks.Reached();
    // The levels the reached pixels share out; white is kept for the others.
    const std::uint64_t count = reached < firstSteps.size() ? maxval : std::uint64_t{maxval} + 1;
    std::vector<std::uint16_t> grey(firstSteps.size());
    for (std::size_t i = 0; i < grey.size(); ++i) {
        const std::uint32_t step = firstSteps[i];
        if (step == RevealMap::Never) {
            grey[i] = static_cast<std::uint16_t>(maxval);
            continue;
        }
        const std::uint64_t rank = ranks.Of(step);
        // The integer product floors, which keeps levels below count. For 8 bits with all 1000
        // pixels reached, count is 256: rank 999 gives 255 and rank 500 gives 128. Invert maps
        // rank r to reached - 1 - r before scaling. This line runs only for a reached pixel, so
        // reached is never zero here, and the 64-bit product cannot overflow.
        grey[i] = static_cast<std::uint16_t>((levels.invert ? reached - 1 - rank : rank) * count / reached);
    }
    return grey;
}

std::string PgmFile(std::int32_t width, std::int32_t height, const std::vector<std::uint16_t>& grey, int bits)
{
    // The PGM header is the magic number, the width and height, and maxval, each ended by a
    // newline. The samples start right after the last newline.
    std::string file = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n"
        + (bits == 8 ? "255" : "65535") + "\n";
    const std::size_t header = file.size();
    const std::size_t sampleBytes = bits == 8 ? 1 : 2;
    file.resize(header + grey.size() * sampleBytes);
    char* out = file.data() + header;
    for (const std::uint16_t level : grey) {
        // 16-bit PGM samples are big-endian whatever the host byte order.
        if (sampleBytes == 2)
            *out++ = static_cast<char>(level >> 8); // the most significant byte first
        *out++ = static_cast<char>(level & 0xFF);
    }
    return file;
}

QImage GreyImage(std::int32_t width, std::int32_t height, const std::vector<std::uint16_t>& grey, int bits)
{
    QImage image(width, height, bits == 8 ? QImage::Format_Grayscale8 : QImage::Format_Grayscale16);
    // A null QImage is reported as bad_alloc.
    if (image.isNull())
        throw std::bad_alloc();
    for (std::int32_t y = 0; y < height; ++y) {
        // grey is row-major with `width` samples a row. QImage rows can be padded, so each row is
        // copied on its own.
        const std::uint16_t* row = grey.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        // For 8 bits, copy_n narrows each level to a byte, since those levels are at most 255. For
        // 16 bits, memcpy keeps host order, the order that Format_Grayscale16 stores.
        if (bits == 8)
            std::copy_n(row, width, image.scanLine(y));
        else
            std::memcpy(image.scanLine(y), row, static_cast<std::size_t>(width) * sizeof(std::uint16_t));
    }
    return image;
}

namespace {

QByteArray PngBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter png(&buffer, "png");
    // Encodes into memory, so the caller gets the whole file as bytes and an encoding failure
    // becomes a RenderError.
    if (!png.write(image))
        throw RenderError("cannot make the PNG: " + png.errorString().toStdString());
    return bytes;
}

} // namespace

std::string WipeMapFile(const EffectSettings& effect, std::int32_t width, std::int32_t height,
                        const WipeMapLevels& levels, WipeMapFormat format)
{
    const RevealMap map = RevealMap::Of(effect, width, height);
    // Checked before any level is computed, so a run that overflowed throws instead of yielding a
    // map of part of the order.
    RenderJob::CheckComplete(map);
    const std::vector<std::uint16_t> grey = GreyLevels(map, levels);
    if (format == WipeMapFormat::Pgm)
        return PgmFile(width, height, grey, levels.bits);
    const QByteArray png = PngBytes(GreyImage(width, height, grey, levels.bits));
    return png.toStdString();
}

std::vector<NamedEffect> EditorWipeMaps()
{
    // The counts worth a map of their own: coarse, the default and fine.
    constexpr std::int32_t Passes[] = {3, 5, 10};
    std::vector<NamedEffect> maps;
    for (const EffectInfo& info : Catalogue) {
        // A fade has no order to map.
        if (info.fades)
            continue;
        std::vector<NamedEffect> sets{{"varcanza-" + std::string(info.name), EffectSettings(info.id)}};
        // Builds the cross product of options. Each switch doubles the list with its on and off
        // names, and each other option triples it with 3, 5 and 10. One switch and one count
        // option give 2 × 3 = 6 maps.
        for (const EffectOption& option : info.Options()) {
            // One random order is as good as another: the default seed's.
            if (option.name == "seed")
                continue;
            std::vector<NamedEffect> more;
            for (const NamedEffect& set : sets) {
                if (option.kind == OptionKind::Switch) {
                    for (const bool on : {true, false}) {
                        NamedEffect next = set;
                        next.name += '-';
                        next.name += on ? option.name : option.offName;
                        next.effect.Set(option.name, on ? 1 : 0);
                        more.push_back(std::move(next));
                    }
                } else {
                    for (const std::int32_t count : Passes) {
                        NamedEffect next = set;
                        next.name += '-';
                        next.name += std::to_string(count);
                        next.name += '-';
                        next.name += option.name;
                        next.effect.Set(option.name, count);
                        more.push_back(std::move(next));
                    }
                }
            }
            // sets is replaced, not appended to, so every name carries exactly one choice for each
            // option handled so far.
            sets = std::move(more);
        }
        maps.insert(maps.end(), sets.begin(), sets.end());
    }
    return maps;
}

int RunWipeMap(const WipeMapOptions& options)
{
    RenderJob job("wipe-map", options.quiet);
    return job.Run([&] {
        const WipeMapLevels levels{options.bits, options.invert};
        const char* ending = options.format == WipeMapFormat::Png ? ".png" : ".pgm";
        std::vector<std::pair<std::string, EffectSettings>> targets;
        if (options.effect) {
            targets.emplace_back(options.out, *options.effect);
        } else {
            // A slash is added only when missing, so map names join onto the folder either way.
            const std::string folder = options.out.back() == '/' ? options.out : options.out + "/";
            for (const NamedEffect& map : EditorWipeMaps())
                targets.emplace_back(folder + map.name + ending, map.effect);
        }
        // The folders the maps go in, if they are not there yet (removed again if the command fails).
        MadeFolders folders;
        // A single map needs only its parent folder, while --all needs the folder itself.
        if (options.effect)
            folders.MakeParentOf(options.out, "--out '" + options.out + "'");
        else
            folders.Make(options.out, "--out '" + options.out + "'");
        std::vector<std::unique_ptr<OutputFile>> files;
        std::int64_t bytes = 0;
        for (const auto& [path, effect] : targets) {
            // Checked before and after each map's computation, so a stop signal ends the loop
            // between the slow steps.
            ThrowIfStopped();
            RenderJob::RemoveStaleTemporariesOf(path);
            // Each OutputFile stays in `files` until every map is written, because placing happens
            // only afterwards.
            files.push_back(std::make_unique<OutputFile>(path, options.overwrite, "'" + path + "'"));
            const std::string file = WipeMapFile(effect, options.width, options.height, levels, options.format);
            ThrowIfStopped();
            files.back()->Write(file.data(), file.size());
            // Close returns the bytes written, which are summed for the summary.
            bytes += files.back()->Close();
        }
        ThrowIfStopped();
        // Placement begins only after every map is written and no stop was seen, so an earlier
        // failure leaves every existing target as it was.
        for (const auto& file : files)
            file->Place(options.overwrite);
        // Keep is reached only after all files are placed, so the folders made for this run are
        // kept only on success.
        folders.Keep();
        const std::string what = options.effect ? options.out : std::to_string(targets.size()) + " maps in " + options.out;
        job.Summary(what + ": " + std::to_string(options.width) + " x " + std::to_string(options.height) + ", "
                    + std::to_string(options.bits) + "-bit, " + std::to_string(bytes) + " bytes");
    });
}

} // namespace varcanza::render
