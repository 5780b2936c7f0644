/*
 * Translates between a slideshow's options and slides and a ShowDocument, in both directions.
 * DocumentOf writes the settled show into a document, fixing each reveal so that a random draw is
 * kept. ShowOf rebuilds options and slides from a document: a value given on the command line (as
 * flagged in `given`) wins over the document's, and each file name is taken relative to the
 * document's folder. A crf above the codec's limit, an unknown preset or an unreadable colour
 * throws RenderError with status 2, naming the JSON path. ReadDocumentFile parses a document from
 * disk, and WithAbsolutePaths rewrites every file it names as an absolute path.
 */
#include "slideshow_document.h"

#include "output_file.h"
#include "render_error.h"
#include "show_reveals.h"
#include "show_text.h"
#include "slideshow.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace varcanza::render {

namespace {

// CaptionPosition::Bottom breaks out to the final return, so it yields "bottom", as does any value
// outside the three cases.
std::string PositionName(CaptionPosition position)
{
    switch (position) {
    case CaptionPosition::Top:
        return "top";
    case CaptionPosition::Middle:
        return "middle";
    case CaptionPosition::Bottom:
        break;
    }
    return "bottom";
}

// Fills in position and colour only when the look has them, so an unset field stays unset in the
// document; the colour is written as the text of its name().
TextLook LookOf(const CaptionLook& look)
{
    TextLook text;
    if (look.position)
        text.position = PositionName(*look.position);
    text.size = look.size;
    if (look.colour)
        text.colour = look.colour->name().toStdString();
    return text;
}

// Turns a document's look back into a CaptionLook; `path` only names the field in errors, so for
// `path` "slides[2].look" a bad colour is reported as "slides[2].look.colour: ..." with status 2.
CaptionLook CaptionLookOf(const TextLook& look, const std::string& path)
{
    CaptionLook caption;
    if (look.position)
        caption.position = CaptionPositionNamed(*look.position);
    caption.size = look.size;
    if (look.colour) {
        caption.colour = CaptionColourOf(*look.colour);
        if (!caption.colour)
            throw RenderError(path + ".colour: expected a colour name such as gold, or \"#rrggbb\", got \"" + *look.colour
                                  + "\"",
                              2);
    }
    return caption;
}

// Any value other than the three named gives "none"; ShowOf maps these same four words back, with
// an unknown word read as BeatSync::None.
std::string SyncName(BeatSync sync)
{
    return sync == BeatSync::Beats     ? "beats"
        : sync == BeatSync::Bars    ? "bars"
        : sync == BeatSync::Phrases ? "phrases"
                                    : "none";
}

} // namespace

// Output settings are written only where they matter: crf and preset only for a video, quality
// only for WebP, and loops only when HasSteadyRate is false for the output kind.
ShowDocument DocumentOf(const SlideshowOptions& options, const std::vector<Slide>& slides)
{
    ShowDocument document;
    ShowDocument::Output& output = document.output;
    output.width = options.output.width;
    output.height = options.output.height;
    output.fps = options.output.fps;
    output.background = options.output.background;
    output.fit = options.output.fit.value_or(Fit::Auto);
    output.softness = options.reveals.softness;
    output.motion = options.motion.kind;
    output.zoom = options.motion.zoom;
    output.seed = options.motion.seed;
    output.findFocus = options.findFocus;
    if (IsVideo(options.output.kind)) {
        output.crf = options.output.crf;
        output.preset = options.output.preset;
    }
    if (options.output.kind == OutputKind::WebP)
        output.quality = options.output.quality;
    if (!HasSteadyRate(options.output.kind))
        output.loops = options.output.loops;

    // Each reveal settled: a list line's, --effects' in turn or drawn at random.
    const std::vector<EffectSettings> reveals = RevealsOf(slides, options.reveals);
    // Slide i (from 1) gets reveals[i - 1], the reveal that brings it in; the first slide has no
    // effect written.
    for (std::size_t i = 0; i < slides.size(); ++i) {
        const Slide& slide = slides[i];
        DocumentSlide written;
        written.source = LocalPath(slide.path);
        written.clip = slide.clip;
        written.hold = slide.hold;
        written.holdInBeats = slide.holdInBeats;
        if (i > 0)
            written.effect = reveals[i - 1];
        written.motion = slide.motion.kind;
        written.zoom = slide.motion.zoom;
        written.fit = slide.fit;
        // focusSet records a focus that was already looked for even when none was found, so a
        // later render need not search again; focusKind is kept only alongside a focus box.
        written.focusSet = slide.focusKnown || slide.focus.has_value();
        written.focus = slide.focus;
        written.focusKind = slide.focus ? slide.focusKind : std::string();
        written.caption = slide.caption;
        written.look = LookOf(slide.look);
        written.voice = slide.voice;
        document.slides.push_back(std::move(written));
    }
    document.reveals.seconds = options.reveals.seconds;
    document.reveals.easing = options.reveals.easing;

    ShowDocument::Words& words = document.words;
    words.title = options.title;
    words.font = options.font;
    words.look = LookOf(options.text);
    words.subtitlesFile = options.subtitles;
    // Cues already held in the options win; otherwise the subtitle file is read now, and with
    // neither there are no cues.
    const std::vector<SubtitleCue> cues = options.subtitleCues ? *options.subtitleCues
        : options.subtitles.empty()                            ? std::vector<SubtitleCue>{}
                                                               : ReadSubtitleCues(options.subtitles);
    for (const SubtitleCue& cue : cues)
        words.subtitles.push_back({cue.startMs, cue.endMs, cue.text, cue.line});

    ShowDocument::Sound& sound = document.sound;
    sound.songs = options.sound.tracks;
    sound.start = options.sound.start;
    sound.fadeIn = options.sound.fadeIn;
    sound.fadeOut = options.sound.fadeOut;
    sound.crossfade = options.sound.crossfade;
    sound.loop = options.sound.loop;
    for (const VoiceSettings& voice : options.sound.voices)
        sound.voices.push_back({voice.path, voice.start});
    sound.duck = options.sound.duckDb;
    sound.clips = options.clipAudio;
    sound.loudness = options.sound.loudness;

    ShowDocument::Timing& timing = document.timing;
    timing.hold = options.hold;
    timing.sync = SyncName(options.sync);
    timing.beats = options.beats;
    timing.downbeats = options.downbeats;
    timing.phrases = options.phrases;
    timing.bpm = options.bpm;
    timing.fitToAudio = options.fitToAudio;
    timing.fitToMusic = options.fitToMusic;
    timing.loopPictures = options.loopPictures;
    return document;
}

DocumentShow ShowOf(const ShowDocument& document, const QString& folder, const OutputOptions& output,
                    const GivenOutput& given)
{
    // With an empty folder, names are used as given (the lambda returns them unchanged) rather
    // than being joined to the current directory.
    const QDir base(folder.isEmpty() ? QDir::currentPath() : folder);
    // A file of the document: relative to its folder unless absolute (in the local encoding).
    const auto file = [&](const std::string& name) {
        const QString path = QtPath(name);
        return QFileInfo(path).isAbsolute() || folder.isEmpty() ? path : base.filePath(path);
    };
    DocumentShow show;
    SlideshowOptions& options = show.options;
    const ShowDocument::Output& written = document.output;
    options.output = output;
    OutputOptions& out = options.output;
    // Each `given` flag marks a value set on the command line, which then stays in `out`;
    // otherwise the document's value replaces it.
    if (!given.size) {
        out.width = written.width;
        out.height = written.height;
    }
    if (!given.fps)
        out.fps = written.fps;
    if (!given.background)
        out.background = written.background;
    if (!given.fit)
        out.fit = written.fit;
    // The document's quality applies to an output that takes it.
    if (!given.crf && IsVideo(out.kind) && written.crf) {
        const int most = out.kind == OutputKind::Mp4 ? MaxH264Crf : MaxVp9Crf;
        if (*written.crf > most)
            throw RenderError("output.crf: expected 0 to " + std::to_string(most) + " for "
                                  + (out.kind == OutputKind::Mp4 ? "an MP4" : "a WebM") + ", got "
                                  + std::to_string(*written.crf) + "; give --crf",
                              2);
        out.crf = written.crf;
    }
    // An empty preset leaves the command line's preset; any other value must appear in
    // VideoPresets or the document is refused with status 2.
    if (!given.preset && IsVideo(out.kind) && !written.preset.empty()) {
        if (std::find(std::begin(VideoPresets), std::end(VideoPresets), written.preset) == std::end(VideoPresets))
            throw RenderError("output.preset: expected one of x264's presets, ultrafast to placebo, got \"" + written.preset
                                  + "\"",
                              2);
        out.preset = written.preset;
    }
    // A WebP's quality is the document's: none there is lossless, not the
    // command line's lossy default.
    if (!given.quality && out.kind == OutputKind::WebP)
        out.quality = written.quality;
    if (!given.loops && !HasSteadyRate(out.kind) && written.loops)
        out.loops = *written.loops;
    options.reveals.softness = written.softness;
    options.reveals.seconds = document.reveals.seconds;
    options.reveals.easing = document.reveals.easing;
    options.reveals.effects = document.reveals.effects;
    // The document's seed becomes the random seed for reveals only when it asks for random
    // reveals; the same seed always drives motion.
    if (document.reveals.random)
        options.reveals.randomSeed = written.seed;
    options.motion = MotionOptions{written.motion, written.zoom, written.seed};
    options.findFocus = written.findFocus;

    for (std::size_t i = 0; i < document.slides.size(); ++i) {
        const DocumentSlide& from = document.slides[i];
        const std::string at = "slides[" + std::to_string(i) + "]";
        Slide slide;
        slide.path = file(from.source);
        slide.shown = at + " '" + from.source + "'";
        slide.clip = from.clip;
        slide.holdSet = from.hold.has_value();
        // A clip with no hold gets 0.0 and holdSet false, so its own length can later stand in; a
        // picture with no hold takes the document's timing.hold.
        slide.hold = from.hold.value_or(from.clip ? 0.0 : document.timing.hold);
        slide.holdInBeats = from.holdInBeats;
        slide.effect = from.effect;
        slide.motion = MotionOptions{from.motion.value_or(written.motion), from.zoom.value_or(written.zoom), written.seed};
        // A --fit given on the command line overrides every slide's own fit, not just the
        // document-wide one.
        slide.fit = given.fit ? output.fit.value_or(Fit::Auto) : from.fit.value_or(written.fit);
        slide.focusKnown = from.focusSet;
        slide.focus = from.focus;
        slide.focusKind = from.focusKind;
        slide.caption = from.caption;
        // The path passed in names this slide, so a bad colour error points at
        // "slides[i].look.colour".
        slide.look = CaptionLookOf(from.look, at + ".look");
        if (!from.voice.empty())
            slide.voice = LocalPath(file(from.voice));
        show.slides.push_back(std::move(slide));
    }

    const ShowDocument::Words& words = document.words;
    options.title = words.title;
    options.font = words.font;
    options.text = CaptionLookOf(words.look, "words.look");
    // Embedded cues take precedence and the subtitle file name is kept as written, unresolved;
    // only without cues is the file resolved against the document's folder.
    if (!words.subtitles.empty()) {
        std::vector<SubtitleCue> cues;
        for (const DocumentCue& cue : words.subtitles)
            cues.push_back({cue.startMs, cue.endMs, cue.text, cue.line});
        options.subtitleCues = std::move(cues);
        options.subtitles = words.subtitlesFile;
    } else if (!words.subtitlesFile.empty()) {
        options.subtitles = LocalPath(file(words.subtitlesFile));
    }

    const ShowDocument::Sound& sound = document.sound;
    for (const std::string& song : sound.songs)
        options.sound.tracks.push_back(LocalPath(file(song)));
    options.sound.start = sound.start;
    options.sound.fadeIn = sound.fadeIn;
    options.sound.fadeOut = sound.fadeOut;
    options.sound.crossfade = sound.crossfade;
    options.sound.loop = sound.loop;
    for (const DocumentVoice& voice : sound.voices)
        options.sound.voices.push_back({LocalPath(file(voice.file)), voice.start});
    options.sound.duckDb = sound.duck;
    options.clipAudio = sound.clips;
    options.sound.loudness = sound.loudness;

    const ShowDocument::Timing& timing = document.timing;
    options.hold = timing.hold;
    // Mirrors SyncName: any word other than beats, bars or phrases gives BeatSync::None.
    options.sync = timing.sync == "beats"   ? BeatSync::Beats
                 : timing.sync == "bars"    ? BeatSync::Bars
                 : timing.sync == "phrases" ? BeatSync::Phrases
                                            : BeatSync::None;
    options.beats = timing.beats;
    options.downbeats = timing.downbeats;
    options.phrases = timing.phrases;
    options.bpm = timing.bpm;
    options.fitToAudio = timing.fitToAudio;
    options.fitToMusic = timing.fitToMusic;
    options.loopPictures = timing.loopPictures;
    return show;
}

// Both a file that cannot be read and a parse failure fail with status 2; the parse error is
// prefixed with the quoted path.
ShowDocument ReadDocumentFile(const std::string& path)
{
    const std::string shown = "'" + path + "'";
    const DocumentRead read = ReadShowDocument(ReadTextFile(path, shown, "a show document is a page of JSON", 2));
    if (!read.document)
        throw RenderError(shown + ": " + read.error, 2);
    return *read.document;
}

// Empty names stay empty, so optional files remain absent; relative names are resolved against the
// current directory by QFileInfo. The plan's voices are rewritten too when a plan is present.
ShowDocument WithAbsolutePaths(ShowDocument document)
{
    const auto absolute = [](std::string& name) {
        if (!name.empty())
            name = LocalPath(QFileInfo(QtPath(name)).absoluteFilePath());
    };
    for (DocumentSlide& slide : document.slides) {
        absolute(slide.source);
        absolute(slide.voice);
    }
    for (std::string& song : document.sound.songs)
        absolute(song);
    for (DocumentVoice& voice : document.sound.voices)
        absolute(voice.file);
    absolute(document.words.subtitlesFile);
    if (document.plan) {
        for (DocumentVoice& voice : document.plan->voices)
            absolute(voice.file);
    }
    return document;
}

} // namespace varcanza::render
