/*
 * Joins videos rendered separately with slideshow --part into one show. CheckedParts reads each
 * file's tags, picks the show most parts belong to, checks every part against it, orders the parts
 * by index and reports any that are missing. RunJoin then tags the output, passes those tags to
 * SkipIfComplete, and builds JoinSettings from the ordered parts. The sound and subtitles come
 * from the document the first part carries, unless the join is given its own. JoinVideos does the
 * joining while progress is reported against the show's total frames.
 */
#include "join.h"

#include "output_file.h"
#include "render_error.h"
#include "render_job.h"
#include "document.h"
#include "show_parts.h"
#include "stop_signals.h"
#include "video_module.h"

#include <QFileInfo>

#include <algorithm>
#include <map>

namespace varcanza::render {

namespace {

// Each part's tags are kept whole so that DocumentOf can read the show document from them later.
struct FoundPart {
    std::string path;
    PartInfo info;
    Tags tags;
};

// Part 2 of 5 is written as "2/5".
std::string PartName(int index, int count) { return std::to_string(index) + "/" + std::to_string(count); }

// The parts in order, after every check; throws RenderError naming the part at fault.
std::vector<FoundPart> CheckedParts(const std::vector<std::string>& paths)
{
    std::vector<FoundPart> found;
    for (const std::string& path : paths) {
        ThrowIfStopped();
        const QFileInfo file(QtPath(path));
        if (!file.exists())
            throw RenderError("part '" + path + "': no such file");
        if (!file.isFile())
            throw RenderError("part '" + path + "': not a regular file");
        Tags tags;
        // The video's tags are copied into a Tags map so that ReadPartTags and DocumentOf can look
        // them up by key.
        for (auto& [key, value] : ReadVideoTags(path))
            tags[key] = value;
        // A file without part tags has no PartInfo and is refused.
        const std::optional<PartInfo> info = ReadPartTags(tags);
        if (!info)
            throw RenderError("'" + path + "' is not a part of a show: it was not written by slideshow --part");
        found.push_back({path, *info, std::move(tags)});
    }
    // The show is the one most parts belong to (the first part's, on a tie).
    std::map<std::string, int> votes;
    for (const FoundPart& part : found)
        ++votes[part.info.show];
    const FoundPart* model = &found.front();
    for (const FoundPart& part : found) {
        if (votes[part.info.show] > votes[model->info.show])
            model = &part;
    }
    for (const FoundPart& part : found) {
        if (part.info.show != model->info.show)
            throw RenderError("'" + part.path + "' is a part of another show than '" + model->path
                              + "': its settings or pictures differ");
        // Parts of the same show must also agree on how it was cut: part count, total frames and
        // frame rate.
        if (part.info.count != model->info.count || part.info.total != model->info.total
            || !(part.info.fps == model->info.fps))
            throw RenderError("'" + part.path + "' is part " + PartName(part.info.index, part.info.count)
                              + ", where '" + model->path + "' is part " + PartName(model->info.index, model->info.count)
                              + ": they were cut otherwise");
    }
    const int count = model->info.count;
    // Slots are indexed by part number from 1, so slot 0 stays unused.
    std::vector<const FoundPart*> byIndex(static_cast<std::size_t>(count) + 1, nullptr);
    for (const FoundPart& part : found) {
        const FoundPart*& slot = byIndex[static_cast<std::size_t>(part.info.index)];
        if (slot != nullptr)
            throw RenderError("'" + slot->path + "' and '" + part.path + "' are both part "
                              + PartName(part.info.index, count) + ": give each part once");
        slot = &part;
        // Each part's frame range must equal exactly the range PartFrames gives for its index.
        const FrameRange expected = PartFrames(part.info.index, count, part.info.total);
        if (part.info.frames.first != expected.first || part.info.frames.end != expected.end)
            throw RenderError("'" + part.path + "': its frames are not those of part " + PartName(part.info.index, count));
    }
    std::vector<std::string> missing;
    for (int i = 1; i <= count; ++i) {
        if (byIndex[static_cast<std::size_t>(i)] == nullptr) {
            // The end of a range is exclusive, so the message shows end − 1 as the last frame.
            const FrameRange frames = PartFrames(i, count, model->info.total);
            missing.push_back("part " + PartName(i, count) + " (frames " + std::to_string(frames.first) + " to "
                              + std::to_string(frames.end - 1) + ")");
        }
    }
    if (!missing.empty()) {
        std::string list;
        // Missing parts are joined as "a, b and c".
        for (std::size_t i = 0; i < missing.size(); ++i)
            list += (i == 0 ? "" : i + 1 == missing.size() ? " and " : ", ") + missing[i];
        throw RenderError(list + (missing.size() == 1 ? " is" : " are") + " missing: render "
                          + (missing.size() == 1 ? "it" : "them") + " with --part and give "
                          + (missing.size() == 1 ? "it" : "them") + " too");
    }
    // The result is in part order 1 to count, whatever order the paths were given in.
    std::vector<FoundPart> ordered;
    for (int i = 1; i <= count; ++i)
        ordered.push_back(*byIndex[static_cast<std::size_t>(i)]);
    return ordered;
}

// The show's sound: the music the join is given, else the show's own, and
// the voices it is given, else every voice of the show where the show has
// it, placed in its time, all as the document a part carries says.
SoundSettings ShowSoundOf(const SoundSettings& given, const std::optional<ShowDocument>& document)
{
    if (!document)
        return given;
    SoundSettings sound = given;
    // Music given to the join replaces all of the show's music settings, including start, fades,
    // crossfade, loop and ducking. Without it, all of them come from the document.
    if (given.tracks.empty()) {
        const ShowDocument::Sound& music = document->sound;
        sound.tracks = music.songs;
        sound.start = music.start;
        sound.fadeIn = music.fadeIn;
        sound.fadeOut = music.fadeOut;
        sound.crossfade = music.crossfade;
        sound.loop = music.loop;
        sound.duckDb = music.duck;
    }
    // The show's voices are used only when the join is given none and the document has a plan.
    if (given.voices.empty() && document->plan) {
        for (const DocumentVoice& voice : document->plan->voices)
            sound.voices.push_back({voice.file, voice.start});
    }
    return sound;
}

// The document a part carries, if it carries one this program reads.
std::optional<ShowDocument> DocumentOf(const FoundPart& part)
{
    const auto found = part.tags.find(DocumentTag);
    // A part with no document tag leaves the join to the sound it is given. A document that is
    // present but unreadable stops the join.
    if (found == part.tags.end())
        return std::nullopt;
    DocumentRead read = ReadShowDocument(found->second);
    if (!read.document)
        throw RenderError("'" + part.path + "': the show it carries cannot be read: " + read.error);
    return std::move(read.document);
}

} // namespace

int RunJoin(const JoinOptions& options)
{
    const OutputOptions& output = options.output;
    RenderJob job("join", output.quiet, output.jsonProgress);
    return job.Run([&] {
        const std::vector<FoundPart> parts = CheckedParts(options.parts);
        // All ordered parts agree on the show, count, total and frame rate, so the first part's
        // info stands for the whole show.
        const PartInfo& show = parts.front().info;
        // The joined video carries the show's fingerprint and one of the join's own settings (its sound).
        std::vector<QString> sounds;
        // The join's music paths go into the fingerprint, so the same parts joined with other
        // music get a different tag.
        for (const std::string& track : options.sound.tracks)
            sounds.push_back(QtPath(track));
        const std::vector<std::pair<std::string, std::string>> tags{
            {ShowTag, show.show}, {"varcanza-join", ShowFingerprint(output.kind, output.arguments, sounds)}};
        job.SkipIfComplete(output, tags);

        JoinSettings join;
        join.path = output.out;
        join.overwrite = output.overwrite;
        join.kind = output.kind == OutputKind::Mp4 ? VideoKind::Mp4 : VideoKind::WebM;
        for (const FoundPart& part : parts) {
            join.parts.push_back(part.path);
            // A part's frame count is its range's length, end − first.
            join.frames.push_back(part.info.frames.end - part.info.frames.first);
        }
        join.fps = show.fps;
        // The sound and the subtitles are the show's, made once over the whole length.
        const std::optional<ShowDocument> document = DocumentOf(parts.front());
        join.sound = ShowSoundOf(options.sound, document);
        if (document) {
            for (const DocumentCue& cue : document->words.subtitles)
                join.subtitles.push_back(
                    {static_cast<double>(cue.startMs) / 1000.0, static_cast<double>(cue.endMs) / 1000.0, cue.text});
        }
        join.tags = tags;
        // Each progress report also checks for a stop, so a stop signal ends the join while it is
        // running.
        join.progress = [&job](std::int64_t frames) {
            ThrowIfStopped();
            job.Progress(frames);
        };
        RenderJob::RemoveStaleTemporariesOf(output.out);
        job.StartProgress(show.total);
        const std::int64_t bytes = JoinVideos(join);
        char line[96];
        // At 25 fps, 1500 frames are reported as "1500 frames, 60.00 s, " before the byte count.
        std::snprintf(line, sizeof line, "%lld frames, %.2f s, ", static_cast<long long>(show.total),
                      static_cast<double>(FrameStartMs(show.total, show.fps)) / 1000.0);
        job.Done(output.out, output.out + ": " + std::to_string(parts.size()) + " parts joined, " + line + Bytes(bytes));
    });
}

} // namespace varcanza::render
