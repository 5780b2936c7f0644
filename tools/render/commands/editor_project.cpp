/*
 * Turns a slideshow already resolved for rendering into an editor project: WriteEditorProject
 * fills an EditorShow with each picture's frame span from SlideTiming, each reveal's per-frame
 * step counts, the title, caption and subtitle texts laid out by TextOf, and the music and voices
 * with lengths from SoundSeconds. MltProjectXml then turns that show into XML. Side files (wipe
 * maps where a reveal has no frei0r plugin, and a SubRip file for the EditorFlavour::Kdenlive
 * flavour) are written together with the project. The stop check and the placing of files come
 * last, after everything is written and closed.
 */
#include "editor_project.h"

#include "caption.h"
#include "memory_pane.h"
#include "mlt_project.h"
#include "output_file.h"
#include "read_picture.h"
#include "render_error.h"
#include "show_text.h"
#include "slide_focus.h"
#include "stop_signals.h"
#include "video_clip.h"
#include "video_module.h"
#include "wipe_map.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <memory>

namespace varcanza::render {

namespace editor_project {

namespace {

// The letters' height a role gives, as a share of the frame's short side.
constexpr double TitleLetters = 0.09, CaptionLetters = 0.05;

// The project stores absolute paths, resolved against the current directory, so they do not depend
// on the folder the project is written to.
std::string Absolute(const QString& path) { return QFileInfo(path).absoluteFilePath().toStdString(); }

// QColor::rgba packs the colour as 0xAARRGGBB.
std::uint32_t Argb(const QColor& colour) { return colour.rgba(); }

// "00:00:01,500" as SubRip writes times.
std::string SrtTime(double seconds)
{
    // Negative times are clamped to 0 and rounded to whole milliseconds; 3723.4567 s gives 3723457
    // ms, written "01:02:03,457". Hours are at least two digits but are not capped.
    const auto ms = static_cast<long long>(std::llround(std::max(seconds, 0.0) * 1000));
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld,%03lld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
                  ms % 1000);
    return text;
}

// The length of one sound file, through the video module.
double SoundSeconds(const std::string& path, bool voice)
{
    // A sound setting holding just this one file, with no fade-out and no crossfade, is measured
    // on its own.
    SoundSettings alone;
    alone.fadeOut = 0;
    alone.crossfade = 0;
    // A voice goes in at start 0; any other file is taken as a music track.
    if (voice)
        alone.voices.push_back({path, 0});
    else
        alone.tracks.push_back(path);
    return AudioLength(alone);
}

// Words laid out as the show lays them out: the band's place and the letters' size.
EditorText TextOf(const std::string& words, QSize size, CaptionRole role, const CaptionStyle& style)
{
    // Without any words laid out, the band keeps its default and the text keeps the raw words.
    // Otherwise the text becomes the caption's wrapped lines joined by newlines.
    const Caption caption(QString::fromStdString(words), size, role, style);
    EditorText text;
    text.text = words;
    if (!caption.IsEmpty()) {
        text.band = {caption.At().x(), caption.At().y(), caption.Overlay().width(), caption.Overlay().height()};
        text.text = caption.Lines().join('\n').toStdString();
    }
    // An explicit style size wins; otherwise the role's share applies. On 1920x1080 a title gets
    // 0.09 × 1080 = 97 px and a caption 54 px, and never less than 1.
    const double share = style.size > 0 ? style.size : role == CaptionRole::Title ? TitleLetters : CaptionLetters;
    text.pixelSize = std::max(1, static_cast<int>(std::lround(share * std::min(size.width(), size.height()))));
    text.colour = Argb(style.colour);
    text.family = style.family.toStdString();
    return text;
}

} // namespace

} // namespace editor_project

using namespace editor_project;

void WriteEditorProject(const std::vector<Slide>& slides, const SlideshowOptions& options, const SlideTiming& timing,
                        const std::vector<EffectSettings>& reveals, const SoundSettings& sound,
                        const std::vector<TimedText>& cues, QColor background,
                        const std::function<void(const std::string&)>& note)
{
    const OutputOptions& output = options.output;
    const QSize size(output.width, output.height);
    const Size frame{output.width, output.height};
    const QFileInfo target(QtPath(output.out));
    const std::string folder = target.absolutePath().toStdString();
    const std::string what = "--out '" + output.out + "'";
    // The target is checked before any work, so a refused --out fails before pictures are opened.
    CheckTarget(output.out, output.overwrite, what);

    EditorShow show;
    show.width = output.width;
    show.height = output.height;
    show.fps = output.fps;
    show.frames = timing.Frames();
    // The alpha byte is forced to 0xFF, so the project's background is always opaque.
    show.background = Argb(background) | 0xFF000000u;
    show.softness = options.reveals.softness;
    const int count = timing.Pictures();
    for (int i = 0; i < count; ++i) {
        // A stop signal ends the work between pictures.
        ThrowIfStopped();
        const Slide& slide = slides[static_cast<std::size_t>(i)];
        EditorPicture picture;
        picture.path = Absolute(slide.path);
        picture.clip = slide.clip;
        // A clip's own sound is kept only when the slide is a clip, has sound, and clip audio is
        // switched on.
        picture.clipSound = slide.clip && slide.sound && options.clipAudio;
        if (slide.clip) {
            const VideoClip clip(slide.path);
            picture.size = {clip.Size().width(), clip.Size().height()};
        } else {
            const QSize upright = UprightSizeOf(slide.path, slide.shown);
            picture.size = {upright.width(), upright.height()};
            // A focus is searched for only when finding focus is on and the slide does not already
            // know its focus.
            picture.focus = FocusOf(slide, options.findFocus && !slide.focusKnown, {options.output.width, options.output.height}, note);
        }
        picture.fit = ChosenFit(slide.fit, picture.size, frame);
        picture.motion = slide.motion;
        // Each picture is on screen from the start of the reveal that brings it to the start of
        // the next picture's hold. With hold 0–50 and reveal 50–80, picture 0 spans 0–80 with its
        // hold ending at 50, and picture 1 starts at 50 with its hold from 80. The last picture
        // runs to the show's end.
        picture.start = i == 0 ? 0 : timing.RevealStart(i - 1);
        picture.end = i + 1 < count ? timing.HoldStart(i + 1) : timing.Frames();
        picture.holdStart = timing.HoldStart(i);
        picture.holdEnd = i + 1 < count ? timing.RevealStart(i) : timing.Frames();
        show.pictures.push_back(std::move(picture));
    }

    // Each reveal's steps frame by frame, as the show counts them; a wipe map where the plugin is missing.
    struct Extra {
        std::string path;
        std::string bytes;
    };
    std::vector<Extra> extras;
    const std::string stem = target.completeBaseName().toStdString();
    // There is one reveal per gap between pictures, so count − 1 reveals, and reveal i sits
    // between pictures i and i + 1.
    for (int i = 0; i + 1 < count; ++i) {
        const EffectSettings& effect = reveals[static_cast<std::size_t>(i)];
        EditorReveal reveal;
        reveal.effect = effect;
        reveal.start = timing.RevealStart(i);
        reveal.total = CountSteps(size.width(), size.height(),
                                  [&effect](TracePane& Src, TracePane& Dst) { PlayEffect(effect, Src, Dst); });
        // steps[j] holds the steps due by frame j of the reveal, as SlideTiming::StepsAt spreads
        // the total over the reveal's frames with the chosen easing.
        const std::int64_t frames = timing.HoldStart(i + 1) - timing.RevealStart(i);
        for (std::int64_t j = 0; j < frames; ++j)
            reveal.steps.push_back(SlideTiming::StepsAt(j, frames, reveal.total, options.reveals.easing));
        reveal.plugin = !FindFrei0rPlugin(effect.Id()).empty();
        if (!reveal.plugin) {
            // For a project "show.mlt", the first reveal's map is "show.reveal1.pgm" beside it.
            reveal.wipeMap = folder + "/" + stem + ".reveal" + std::to_string(i + 1) + ".pgm";
            extras.push_back({reveal.wipeMap, WipeMapFile(effect, size.width(), size.height(), {}, WipeMapFormat::Pgm)});
        }
        show.reveals.push_back(std::move(reveal));
    }

    // The title over the first picture, the captions over theirs: whole while
    // held, in over the second half of the reveal that brings them, out over
    // the first half of the one that takes them away.
    const auto addWords = [&](const std::string& words, CaptionRole role, const CaptionStyle& style, int i) {
        EditorText text = TextOf(words, size, role, style);
        text.role = role == CaptionRole::Title ? EditorTextRole::Title : EditorTextRole::Caption;
        text.picture = i;
        const EditorPicture& picture = show.pictures[static_cast<std::size_t>(i)];
        // Continuing the example: picture 1 (start 50, hold 80) fades in from 65, so fadeIn is 15.
        // With holdEnd 130 and end 160 it fades out until 130 + 31/2 = 145; the +1 rounds odd
        // lengths up. The first picture's text starts at 0 and the last one's ends with the show.
        text.in = i == 0 ? 0 : picture.start + (picture.holdStart - picture.start) / 2;
        text.out = i + 1 < count ? picture.holdEnd + (picture.end - picture.holdEnd + 1) / 2 : show.frames;
        text.fadeIn = picture.holdStart - text.in;
        text.fadeOut = text.out - picture.holdEnd;
        show.texts.push_back(std::move(text));
    };
    // Neither the title nor a caption is added over a clip.
    if (!options.title.empty() && !slides.front().clip)
        addWords(options.title, CaptionRole::Title, TitleStyle(options, slides), 0);
    for (int i = 0; i < count; ++i) {
        const Slide& slide = slides[static_cast<std::size_t>(i)];
        if (!slide.caption.empty() && !slide.clip)
            addWords(slide.caption, CaptionRole::Caption, CaptionStyleOf(options, slide), i);
    }
    const double fps = double(output.fps.num) / double(output.fps.den);
    std::string srt;
    for (std::size_t i = 0; i < cues.size(); ++i) {
        const TimedText& cue = cues[i];
        EditorText text = TextOf(cue.text, size, CaptionRole::Caption, SubtitleStyle(options, slides));
        text.role = EditorTextRole::Subtitle;
        text.picture = -1;
        // At 25 fps a cue from 1.0 to 2.5 s covers frames 25 to 63. The out frame is clamped to
        // the show's end, and a cue left with no frames is kept off the track but still goes into
        // the SubRip text.
        text.in = std::llround(cue.start * fps);
        text.out = std::min(std::llround(cue.end * fps), static_cast<long long>(show.frames));
        if (text.out > text.in)
            show.texts.push_back(std::move(text));
        // The SubRip text numbers cues from 1 and uses the unrounded cue times.
        srt += std::to_string(i + 1) + "\n" + SrtTime(cue.start) + " --> " + SrtTime(cue.end) + "\n" + cue.text + "\n\n";
    }
    if (options.editor == EditorFlavour::Kdenlive && !cues.empty()) {
        // Kdenlive keeps its subtitle track in a SubRip file named after the project.
        show.subtitleFile = target.absoluteFilePath().toStdString() + ".srt";
        extras.push_back({show.subtitleFile, srt});
    }

    // The music and the voices, with their lengths.
    EditorMusic& music = show.music;
    for (const std::string& track : sound.tracks)
        music.songs.push_back({Absolute(QtPath(track)), SoundSeconds(track, false)});
    music.start = sound.start;
    music.fadeIn = sound.fadeIn;
    music.fadeOut = sound.fadeOut;
    music.crossfade = sound.crossfade;
    music.loop = sound.loop;
    music.duckDb = sound.duckDb;
    for (const VoiceSettings& voice : sound.voices)
        music.voices.push_back({{Absolute(QtPath(voice.path)), SoundSeconds(voice.path, true)}, voice.start});

    std::vector<std::string> notes;
    // Notes that MltProjectXml collects are passed on only after the XML is made.
    const std::string xml = MltProjectXml(show, *options.editor, folder, notes);
    for (const std::string& text : notes)
        note(text);

    // Every file under a temporary name first; none is put in place unless all were written.
    MadeFolders made;
    made.MakeParentOf(output.out, what);
    std::vector<std::unique_ptr<OutputFile>> files;
    for (const Extra& extra : extras) {
        files.push_back(std::make_unique<OutputFile>(LocalPath(QString::fromStdString(extra.path)), output.overwrite,
                                                     "'" + extra.path + "'"));
        files.back()->Write(extra.bytes.data(), extra.bytes.size());
    }
    // The project file is written last, after every side file.
    files.push_back(std::make_unique<OutputFile>(output.out, output.overwrite, what));
    files.back()->Write(xml.data(), xml.size());
    // Every file is closed before any is placed, and the stop check between the two means a stop
    // after writing places none of them.
    for (auto& file : files)
        file->Close();
    ThrowIfStopped();
    for (auto& file : files)
        file->Place(output.overwrite);
    // Keep is reached only after every file has been placed.
    made.Keep();
}

} // namespace varcanza::render
