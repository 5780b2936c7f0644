/*
 * Turns an EditorShow into one MLT XML project that Kdenlive or Shotcut can open, and finds the
 * frei0r plugin that a reveal needs. ProjectWriter::Write builds the document in a fixed order
 * through a small Xml writer: profile, background, picture producers and tracks, text producers
 * and words tracks, music and voice producers and audio tracks, Kdenlive's bin, and then the main
 * tractor with its tracks and transitions. The writer's members carry state from one step to the
 * next. tracks_ grows with each track in the order the steps run, so that order fixes the track
 * numbers Transitions uses. textLane_ and wordTracks_ come from WordsTrack, songs_ from
 * MusicProducers, and binIds_ from BinProperties, which Entry reads, so a producer is written
 * before any entry that names it. MltProjectXml first adds a note for each reveal that has no
 * plugin and then runs the writer.
 */
#include "mlt_project.h"

#include "placed_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <numeric>
#include <sstream>
#include <string_view>
#include <utility>

namespace varcanza::render {

namespace fs = std::filesystem;

namespace project_xml {

namespace {

// The ducking's shape, as the show's mixer lowers the music under a voice:
// down over the attack, held a little past the voice, up over the release.
constexpr double DuckAttack = 0.1, DuckHold = 0.2, DuckRelease = 0.5;
// A fade's gain curve is drawn with this many keyframes (the editors
// interpolate levels in decibels, the show's fades are straight in gain).
constexpr int FadePoints = 8;
// The quietest level a keyframe takes: silence, as the editors write it.
constexpr double SilentDb = -60;

// Numbers as MLT reads them whatever the locale: "." and no grouping.
std::string Number(double value, int digits = 6)
{
    char text[40];
    // Prints up to `digits` significant digits with %g, which switches to an exponent once the
    // exponent reaches that precision: Number(1234567) gives "1.23457e+06". This is why rectangles
    // ask for 9 digits and plugin values for 17. Any magnitude under 1e-12 is printed as 0, so a
    // "-0" or a stray "1e-15" never reaches the project.
    std::snprintf(text, sizeof text, "%.*g", digits, std::abs(value) < 1e-12 ? 0.0 : value);
    return text;
}

std::string Hex(std::uint32_t argb)
{
    // "#aarrggbb" is 9 characters plus the terminator, which fits in 16.
    char text[16];
    // Eight lower-case hex digits with alpha first, in the same order as the packed value:
    // 0xFF102030 becomes "#ff102030".
    std::snprintf(text, sizeof text, "#%08x", argb);
    return text;
}

// "r,g,b,a", as Kdenlive's titles hold colours.
std::string RgbaList(std::uint32_t argb)
{
    // Red comes from bits 16-23, green from 8-15, blue from 0-7 and alpha from the top byte, so
    // 0x8C000000 becomes "0,0,0,140".
    return std::to_string((argb >> 16) & 0xFF) + "," + std::to_string((argb >> 8) & 0xFF) + ","
        + std::to_string(argb & 0xFF) + "," + std::to_string(argb >> 24);
}

// A small XML writer: elements indented, attributes and text escaped.
class Xml {
public:
    // Writes the start tag at the current depth and pushes the tag, so that Close can end it and
    // deeper lines indent one step further.
    void Open(std::string_view tag, std::initializer_list<std::pair<std::string_view, std::string>> attributes = {})
    {
        Start(tag, attributes);
        out_ << ">\n";
        open_.emplace_back(tag);
    }
    // A self-closing element. Nothing is pushed, so the depth stays the same.
    void Empty(std::string_view tag, std::initializer_list<std::pair<std::string_view, std::string>> attributes = {})
    {
        Start(tag, attributes);
        out_ << "/>\n";
    }
    // Ends the innermost open element. Each Close must follow a matching Open, because the stack
    // is not checked before back().
    void Close()
    {
        const std::string tag = open_.back();
        open_.pop_back();
        Indent();
        out_ << "</" << tag << ">\n";
    }
    // A property element of MLT's form at the current depth. The name and the value are both
    // escaped.
    void Property(std::string_view name, const std::string& value)
    {
        Indent();
        out_ << "<property name=\"" << XmlEscaped(name) << "\">" << XmlEscaped(value) << "</property>\n";
    }
    // Integers are written in full with to_string. A double goes through Number at 6 significant
    // digits, so a value that needs more precision is formatted by the caller and passed as a
    // string.
    void Property(std::string_view name, std::int64_t value) { Property(name, std::to_string(value)); }
    void Property(std::string_view name, int value) { Property(name, std::to_string(value)); }
    void Property(std::string_view name, double value) { Property(name, Number(value)); }
    void Property(std::string_view name, const char* value) { Property(name, std::string(value)); }
    // Written as given, with no escaping and no indent, as the XML declaration needs.
    void Raw(const std::string& text) { out_ << text; }
    // The whole document written so far.
    std::string Text() const { return out_.str(); }

private:
    void Indent()
    {
        // Two spaces for each element still open.
        for (std::size_t i = 0; i < open_.size(); ++i)
            out_ << "  ";
    }
    // Leaves the tag unfinished, so that Open can add ">" or Empty can add "/>". Attribute values
    // are escaped but names are written as they are.
    void Start(std::string_view tag, std::initializer_list<std::pair<std::string_view, std::string>> attributes)
    {
        Indent();
        out_ << "<" << tag;
        for (const auto& [name, value] : attributes)
            out_ << " " << name << "=\"" << XmlEscaped(value) << "\"";
    }

    // The text written so far.
    std::ostringstream out_;
    // The open tags, innermost last.
    std::vector<std::string> open_;
};

// The tracks of the main tractor, bottom up.
constexpr int FirstPictureTrack = 1, FirstWordsTrack = 3;

// The track a picture is on: they take turns, so that a reveal's two
// pictures overlap on tracks of their own.
int TrackOf(int picture) { return FirstPictureTrack + picture % 2; }

// The picture's rectangle on the frame at frame `at` of the show: where the
// engine places it, and for a moving picture where its staged picture lies
// when the frame shows the path's rectangle of it.
RectF FrameRect(const EditorPicture& picture, int index, Size frame, std::int64_t at)
{
    // A picture that does not fit keeps its own pixel size in the frame's top-left corner, and any
    // motion is ignored.
    if (picture.fit == Fit::None)
        return {0, 0, double(picture.size.width), double(picture.size.height)};
    // Still pictures and clips take one placement for their whole entry, so a clip never moves
    // whatever its motion says.
    if (picture.motion.kind == MotionKind::None || picture.clip) {
        const Placement placed = PlacementOf(picture.fit, picture.size, frame, picture.focus);
        return {double(placed.x), double(placed.y), double(placed.size.width), double(placed.size.height)};
    }
    // The zoom is held within [1, MaxZoom] before the stage is sized.
    const double zoom = std::clamp(picture.motion.zoom, 1.0, MaxZoom);
    const Size stage = StagedSizeOf(picture.size, frame, zoom, picture.fit);
    const Fit chosen = ChosenFit(picture.fit, picture.size, StageSizeFor(frame, zoom));
    // With Cover the picture fills the stage exactly from its corner; any other fit places it
    // inside the stage.
    const Placement placed = chosen == Fit::Cover ? Placement{stage, 0, 0} : PlacementOf(chosen, picture.size, stage);
    const MotionPath path = StagedPath(picture.size, stage, frame, picture.fit, picture.motion, index, picture.focus);
    // At least one frame, so a zero-length entry does not divide by zero.
    const double span = static_cast<double>(std::max<std::int64_t>(picture.end - picture.start, 1));
    // Samples the path at the middle of each frame. Frame k of n sits at (k + 0.5) / n, so the
    // first of 100 frames is at 0.005 and the last at 0.995.
    const RectF shown = path.At((static_cast<double>(at - picture.start) + 0.5) / span);
    // One scale, taken from the widths, maps the path's shown rectangle onto the whole frame, and
    // the staged picture is shifted and scaled with it. If shown.x is 100 and shown.width is half
    // the frame, the scale is 2 and the picture's x becomes (placed.x - 100) * 2.
    const double scale = frame.width / shown.width;
    return {(placed.x - shown.x) * scale, (placed.y - shown.y) * scale, placed.size.width * scale,
            placed.size.height * scale};
}

std::string RectText(const RectF& rect)
{
    // "x y w h 1" at 9 significant digits; the last field is the rectangle's opacity in MLT's
    // geometry text.
    return Number(rect.x, 9) + " " + Number(rect.y, 9) + " " + Number(rect.width, 9) + " " + Number(rect.height, 9)
        + " 1";
}

// The rectangle's keyframes over the picture's entry, relative to its start:
// one, or one a frame for a picture that moves.
std::string RectKeyframes(const EditorPicture& picture, int index, Size frame)
{
    // One keyframe is enough whenever FrameRect would give the same rectangle on every frame.
    if (picture.motion.kind == MotionKind::None || picture.clip || picture.fit == Fit::None)
        return "0=" + RectText(FrameRect(picture, index, frame, picture.start));
    std::string keys;
    // One keyframe per frame over [start, end), numbered from the picture's start: a picture on
    // frames 40-42 gives "0=...;1=...;2=...". An entry whose end is not after its start gives an
    // empty string.
    for (std::int64_t at = picture.start; at < picture.end; ++at) {
        if (!keys.empty())
            keys += ";";
        keys += std::to_string(at - picture.start) + "=" + RectText(FrameRect(picture, index, frame, at));
    }
    return keys;
}

// A gain (0 to 1) as a level in decibels.
double Db(double gain) { return gain <= 0 ? SilentDb : std::max(SilentDb, 20 * std::log10(gain)); }

// Volume keyframes (frame=dB) of a gain that is the product of pieces: each
// (from, to, rising) a straight ramp of gain between two frames.
struct Ramp {
    // Frames counted from the start of the song's entry. A fade-out longer than the entry has a
    // negative `from`.
    std::int64_t from, to;
    // Rising goes from 0 to 1; falling goes from 1 to 0.
    bool rising;
};

// Multiplies every ramp's gain at the frame. Before its span a rising ramp gives 0 and a falling
// one 1; after its span the reverse. A ramp with no length is skipped. With {0,10,rising} and
// {90,100,falling}, frame 5 gives 0.5 and frame 95 gives 0.5.
double GainAt(const std::vector<Ramp>& ramps, std::int64_t at)
{
    double gain = 1;
    for (const Ramp& ramp : ramps) {
        if (ramp.to <= ramp.from)
            continue;
        // The share of the way through the ramp, held within [0, 1].
        const double share = std::clamp(double(at - ramp.from) / double(ramp.to - ramp.from), 0.0, 1.0);
        gain *= ramp.rising ? share : 1 - share;
    }
    return gain;
}

std::string LevelKeyframes(const std::vector<Ramp>& ramps, std::int64_t length)
{
    // The entry's first and last frames are always keyed, so the level is fixed at both ends.
    std::vector<std::int64_t> at{0, std::max<std::int64_t>(length - 1, 0)};
    for (const Ramp& ramp : ramps)
        for (int i = 0; i <= FadePoints; ++i)
            at.push_back(ramp.from + (ramp.to - ramp.from) * i / FadePoints);
    std::sort(at.begin(), at.end());
    // Ramps that touch or share ends would otherwise key the same frame twice.
    at.erase(std::unique(at.begin(), at.end()), at.end());
    std::string keys;
    for (const std::int64_t frame : at) {
        // Drops frames outside the entry, such as the start of a fade-out longer than the song.
        // The gain at frame 0 is still computed through the clamped share. An entry of length 0
        // gives an empty string.
        if (frame < 0 || frame >= length)
            continue;
        if (!keys.empty())
            keys += ";";
        // The product of the gains, as decibels at 5 significant digits.
        keys += std::to_string(frame) + "=" + Number(Db(GainAt(ramps, frame)), 5);
    }
    return keys;
}

// Builds the XML for one show. Its members only accumulate, so each writer serves a single call to
// Write.
class ProjectWriter {
public:
    // The show and the notes are held by reference and must outlive the writer.
    ProjectWriter(const EditorShow& show, EditorFlavour flavour, std::string folder, std::vector<std::string>& notes)
        : show_(show), flavour_(flavour), folder_(std::move(folder)), notes_(notes)
    {
    }

    std::string Write();

private:
    // Anything that is not Kdenlive gets Shotcut's property names and a plain playlist per track.
    bool Kdenlive() const { return flavour_ == EditorFlavour::Kdenlive; }
    std::int64_t FramesOf(double seconds) const
    {
        // Rounds to the nearest frame: 2.5 s at 30000/1001 fps is 74.925, which gives 75.
        return std::llround(seconds * double(show_.fps.num) / double(show_.fps.den));
    }
    std::string PathOf(const std::string& path) const;
    void Profile();
    void Background();
    void PictureProducers();
    void PictureTracks();
    // The producer `id` of picture i, `length` frames, every one its frame `frozen` if given.
    void PictureProducer(std::size_t i, const std::string& id, std::int64_t length,
                         std::optional<std::int64_t> frozen);
    void TextProducers();
    void WordsTrack();
    void MusicProducers();
    void AudioTracks();
    void Transitions();
    void KdenliveBin();
    // Kdenlive's marks on a producer of its bin.
    void BinProperties(const std::string& id, const std::string& name, int clipType);
    // An entry of a track's playlist: frames [in, out] of `producer`.
    void Entry(const std::string& producer, std::int64_t in, std::int64_t out);
    // Ends the playlist of a track: for Kdenlive, a track is a tractor of
    // two playlists (the second for mixes within the track).
    void EndTrack(const std::string& playlist, const std::string& name, bool audio);
    void PlaylistName(const std::string& name);

    // The show being written, held by reference.
    const EditorShow& show_;
    EditorFlavour flavour_;
    std::string folder_;
    std::vector<std::string>& notes_;
    // The document being built. Every step writes into it in turn.
    Xml xml_;
    int binId_ = 2; // Kdenlive's clip numbers; 1 is the black track
    // Ids of the producers listed in Kdenlive's main bin, in the order they were written. Cleared
    // for Shotcut.
    std::vector<std::string> binProducers_;
    // Each bin producer's Kdenlive clip number, filled only for Kdenlive and read by Entry.
    std::map<std::string, int> binIds_;
    struct Track {
        std::string producer;
        bool audio;
    };
    std::vector<Track> tracks_; // the main tractor's, bottom up
    std::vector<int> textLane_;  // each text's words track, from 0
    // The number of words tracks that WordsTrack made. The sound tracks follow them in the
    // tractor.
    int wordTracks_ = 1;

    // A song played over frames [at, at + length) from `in` frames into it,
    // and its fades.
    struct SongEntry {
        // The producer's id, "song" followed by the entry's position in songs_.
        std::string id;
        // Index into the show's songs.
        std::size_t song;
        // Timeline frame, offset into the song, and length, all in frames.
        std::int64_t at, in, length;
        // The entry's fades, in frames from its start.
        std::vector<Ramp> ramps;
    };
    // In playing order: even entries go on the first music track and odd entries on the second.
    std::vector<SongEntry> songs_;
    // One audio producer per clip with sound, in picture order, which AudioTracks relies on to
    // pair them.
    std::vector<std::string> clipSoundIds_;
};

std::string ProjectWriter::PathOf(const std::string& path) const
{
    // Normalizes both paths so that "a/./b" and "a/b" compare alike.
    const fs::path file = fs::path(path).lexically_normal();
    const fs::path relative = file.lexically_relative(fs::path(folder_).lexically_normal());
    // A file inside the project folder is written relative to it with forward slashes: folder
    // /show and /show/media/a.png give "media/a.png". A result starting with ".." (such as
    // /other/b.png) or an empty one, when one path is relative and the other absolute, keeps the
    // normalized path instead.
    if (!relative.empty() && *relative.begin() != "..")
        return relative.generic_string();
    return file.generic_string();
}

void ProjectWriter::Profile()
{
    // The display aspect is the size reduced by its greatest common divisor: 1920x1080 has 120 in
    // common and gives 16:9, with square pixels.
    const std::int32_t common = std::gcd(show_.width, show_.height);
    xml_.Empty("profile", {{"description", std::to_string(show_.width) + "x" + std::to_string(show_.height) + " "
                                               + show_.fps.Text() + " fps"},
                           {"width", std::to_string(show_.width)},
                           {"height", std::to_string(show_.height)},
                           {"progressive", "1"},
                           {"sample_aspect_num", "1"},
                           {"sample_aspect_den", "1"},
                           {"display_aspect_num", std::to_string(show_.width / common)},
                           {"display_aspect_den", std::to_string(show_.height / common)},
                           {"frame_rate_num", std::to_string(show_.fps.num)},
                           {"frame_rate_den", std::to_string(show_.fps.den)},
                           {"colorspace", "709"}});
}

void ProjectWriter::BinProperties(const std::string& id, const std::string& name, int clipType)
{
    // Shotcut has no bin, so nothing is written and no number is taken.
    if (!Kdenlive())
        return;
    // The number is recorded before it is incremented, so that Entry can repeat it. Numbers run
    // from 2 in the order producers are written, and clipType is the code each caller passes.
    binIds_[id] = binId_;
    xml_.Property("kdenlive:id", std::to_string(binId_++));
    xml_.Property("kdenlive:clipname", name);
    xml_.Property("kdenlive:clip_type", clipType);
    xml_.Property("kdenlive:folderid", "-1");
}

void ProjectWriter::Background()
{
    // A colour producer of the show's background over frames [0, frames - 1]. Its length is one
    // frame more, and "pause" holds the last frame.
    xml_.Open("producer", {{"id", "black_track"}, {"in", "0"}, {"out", std::to_string(show_.frames - 1)}});
    xml_.Property("length", show_.frames + 1);
    xml_.Property("eof", "pause");
    xml_.Property("resource", Hex(show_.background));
    xml_.Property("aspect_ratio", 1);
    xml_.Property("mlt_service", "color");
    xml_.Property("mlt_image_format", "rgba");
    xml_.Property("set.test_audio", 0);
    xml_.Close();
    // Either way the background is tracks_[0], the track that every sound mix targets.
    if (Kdenlive()) {
        // Kdenlive's own background track: the producer itself.
        tracks_.push_back({"black_track", false});
        return;
    }
    xml_.Open("playlist", {{"id", "background"}});
    xml_.Empty("entry", {{"producer", "black_track"}, {"in", "0"}, {"out", std::to_string(show_.frames - 1)}});
    xml_.Close();
    tracks_.push_back({"background", false});
}

void ProjectWriter::Entry(const std::string& producer, std::int64_t in, std::int64_t out)
{
    // Only producers registered by BinProperties have a number. Others, such as the clip sounds,
    // get a plain entry.
    const auto id = binIds_.find(producer);
    if (!Kdenlive() || id == binIds_.end()) {
        xml_.Empty("entry", {{"producer", producer}, {"in", std::to_string(in)}, {"out", std::to_string(out)}});
        return;
    }
    // Kdenlive ties each timeline entry to its bin clip through a kdenlive:id of its own. In and
    // out are inclusive frames of the producer.
    xml_.Open("entry", {{"producer", producer}, {"in", std::to_string(in)}, {"out", std::to_string(out)}});
    xml_.Property("kdenlive:id", std::to_string(id->second));
    xml_.Close();
}

void ProjectWriter::PlaylistName(const std::string& name)
{
    // Shotcut takes the track's name from its playlist. Kdenlive takes it from the tractor that
    // EndTrack writes.
    if (!Kdenlive())
        xml_.Property("shotcut:name", name);
}

void ProjectWriter::EndTrack(const std::string& playlist, const std::string& name, bool audio)
{
    // Closes the playlist the caller opened, so each caller opens exactly one playlist before
    // calling this.
    xml_.Close();
    if (!Kdenlive()) {
        // The position in tracks_ becomes the track's index in the main tractor, so the order of
        // calls fixes the numbers Transitions uses.
        tracks_.push_back({playlist, audio});
        return;
    }
    xml_.Empty("playlist", {{"id", playlist + "_mixes"}});
    xml_.Open("tractor", {{"id", playlist + "_track"}, {"in", "0"}, {"out", std::to_string(show_.frames - 1)}});
    xml_.Property("kdenlive:track_name", name);
    if (audio)
        xml_.Property("kdenlive:audio_track", 1);
    xml_.Property("kdenlive:trackheight", 67);
    xml_.Property("kdenlive:timeline_active", 1);
    xml_.Property("kdenlive:collapsed", 0);
    xml_.Property("kdenlive:thumbs_format", "");
    xml_.Property("kdenlive:audio_rec", "");
    // An audio track hides its video and any other track hides its audio, for both of the
    // tractor's playlists.
    xml_.Empty("track", {{"hide", audio ? "video" : "audio"}, {"producer", playlist}});
    xml_.Empty("track", {{"hide", audio ? "video" : "audio"}, {"producer", playlist + "_mixes"}});
    xml_.Close();
    tracks_.push_back({playlist + "_track", audio});
}

// The ids written here ("picture" i, with "_first" and "_sound") are rebuilt the same way by
// PictureTracks and AudioTracks.
void ProjectWriter::PictureProducers()
{
    for (std::size_t i = 0; i < show_.pictures.size(); ++i) {
        const EditorPicture& picture = show_.pictures[i];
        // A clip stands still on its first frame in the reveal that brings
        // it in (a producer of its own, frozen) and plays from its start
        // when its hold does. (Frozen on its last frame, melt 7.12 stalls
        // seeking to the clip's end: the reveal that takes it away starts
        // from where the clip ends.)
        const std::string id = "picture" + std::to_string(i);
        // A still picture is one producer over its whole entry.
        if (!picture.clip) {
            PictureProducer(i, id, picture.end - picture.start, std::nullopt);
        } else {
            // No frozen producer is written when the hold starts with the picture.
            if (picture.holdStart > picture.start)
                PictureProducer(i, id + "_first", picture.holdStart - picture.start, 0);
            // The clip's own producer covers the frames from its hold to its end.
            PictureProducer(i, id, picture.end - picture.holdStart, std::nullopt);
        }
        // The same file again as a sound-only producer (video_index -1), kept off the bin.
        if (picture.clip && picture.clipSound) {
            const std::string sound = "picture" + std::to_string(i) + "_sound";
            xml_.Open("producer", {{"id", sound}});
            xml_.Property("resource", PathOf(picture.path));
            xml_.Property("mlt_service", "avformat");
            xml_.Property("video_index", -1);
            xml_.Close();
            clipSoundIds_.push_back(sound);
        }
    }
}

void ProjectWriter::PictureProducer(std::size_t i, const std::string& id, std::int64_t length,
                                    std::optional<std::int64_t> frozen)
{
    const Size frame{show_.width, show_.height};
    {
        const EditorPicture& picture = show_.pictures[i];
        // Frames [0, length - 1] of the producer, as the track's entry uses them.
        xml_.Open("producer", {{"id", id}, {"in", "0"}, {"out", std::to_string(length - 1)}});
        xml_.Property("resource", PathOf(picture.path));
        if (picture.clip) {
            xml_.Property("mlt_service", "avformat");
            xml_.Property("seekable", 1);
            // The clip's sound is on a track of its own.
            xml_.Property("audio_index", -1);
        } else {
            xml_.Property("mlt_service", "qimage");
            // The still's own length is at least 15000 frames, while the entry uses only its first
            // `length`. "pause" holds the picture at the end.
            xml_.Property("length", std::max<std::int64_t>(length, 15000));
            xml_.Property("eof", "pause");
            xml_.Property("ttl", 1);
            xml_.Property("progressive", 1);
            xml_.Property("meta.media.width", picture.size.width);
            xml_.Property("meta.media.height", picture.size.height);
        }
        xml_.Property("aspect_ratio", 1);
        // The bin shows the file's name. Type 2 is passed for clips and 5 for stills.
        BinProperties(id, fs::path(picture.path).filename().string(), picture.clip ? 2 : 5);
        binProducers_.push_back(id);
        // Where the picture lies on the frame, and how it moves: the editor's own transform.
        const std::string rect = RectKeyframes(picture, static_cast<int>(i), frame);
        xml_.Open("filter", {{"id", id + "_transform"}, {"in", "0"}, {"out", std::to_string(length - 1)}});
        // Kdenlive's Transform leaves what the picture does not cover
        // see-through, which shows as black: a picture that leaves room takes
        // its Position and Zoom instead, over the show's background.
        if (Kdenlive() && picture.fit == Fit::Cover) {
            xml_.Property("mlt_service", "qtblend");
            xml_.Property("kdenlive_id", "qtblend");
            xml_.Property("rect", rect);
            xml_.Property("compositing", 0);
            xml_.Property("distort", 0);
            xml_.Property("rotate_center", 1);
        } else {
            xml_.Property("mlt_service", "affine");
            // The same affine filter under the name each editor gives it.
            xml_.Property(Kdenlive() ? "kdenlive_id" : "shotcut:filter", Kdenlive() ? "pan_zoom" : "affineSizePosition");
            xml_.Property("background", "color:" + Hex(show_.background));
            xml_.Property("transition.fill", 1);
            xml_.Property("transition.distort", 0);
            xml_.Property("transition.rect", rect);
            xml_.Property("transition.valign", "middle");
            xml_.Property("transition.halign", "center");
            xml_.Property("transition.threads", 0);
        }
        xml_.Close();
        // The fill's rectangle is the contained picture's placement at its first frame, as one
        // keyframe.
        if (picture.fit == Fit::Blur) {
            // The blurred fill around a contained picture: the editor's own
            // pad blur (it is not darkened as the show's is).
            const RectF placed = FrameRect(picture, static_cast<int>(i), frame, picture.start);
            xml_.Open("filter", {{"id", id + "_fill"}, {"in", "0"}, {"out", std::to_string(length - 1)}});
            xml_.Property("mlt_service", "pillar_echo");
            xml_.Property(Kdenlive() ? "kdenlive_id" : "shotcut:filter", Kdenlive() ? "pillar_echo" : "blur_pad");
            xml_.Property("rect", "0=" + RectText(placed));
            xml_.Property("blur", 4.0);
            xml_.Close();
        }
        // The first-frame producer of a clip is held on the frame it is given (never below 0) from
        // that frame on; freeze_after is set and freeze_before is not.
        if (frozen) {
            xml_.Open("filter", {{"id", id + "_freeze"}, {"in", "0"}, {"out", std::to_string(length - 1)}});
            xml_.Property("mlt_service", "freeze");
            xml_.Property("kdenlive_id", "freeze");
            xml_.Property("frame", std::max<std::int64_t>(*frozen, 0));
            xml_.Property("freeze_after", 1);
            xml_.Property("freeze_before", 0);
            xml_.Close();
        }
        // Ends the producer and the filters it holds.
        xml_.Close();
    }
}

void ProjectWriter::PictureTracks()
{
    // Pictures alternate between two tracks: even indices on "pictures1" and odd on "pictures2",
    // which become tracks 1 and 2, as TrackOf expects.
    for (int track = 0; track < 2; ++track) {
        xml_.Open("playlist", {{"id", "pictures" + std::to_string(track + 1)}});
        PlaylistName(track == 0 ? "V1" : "V2");
        std::int64_t at = 0;
        for (std::size_t i = static_cast<std::size_t>(track); i < show_.pictures.size(); i += 2) {
            const EditorPicture& picture = show_.pictures[i];
            // A gap since the previous entry on this track becomes a blank. A picture that starts
            // before the previous one ended gets no blank and follows it directly.
            if (picture.start > at)
                xml_.Empty("blank", {{"length", std::to_string(picture.start - at)}});
            const std::string id = "picture" + std::to_string(i);
            if (!picture.clip) {
                Entry(id, 0, picture.end - picture.start - 1);
            } else {
                // A clip shows its frozen first frame until its hold, then plays from its start.
                if (picture.holdStart > picture.start)
                    Entry(id + "_first", 0, picture.holdStart - picture.start - 1);
                Entry(id, 0, picture.end - picture.holdStart - 1);
            }
            at = picture.end;
        }
        // Closing here pushes the track right after the background, or after the first picture
        // track.
        EndTrack("pictures" + std::to_string(track + 1), track == 0 ? "V1" : "V2", false);
    }
}

void ProjectWriter::TextProducers()
{
    for (std::size_t i = 0; i < show_.texts.size(); ++i) {
        const EditorText& text = show_.texts[i];
        // Kdenlive draws subtitles from the show's SubRip file through a filter instead.
        if (Kdenlive() && text.role == EditorTextRole::Subtitle)
            continue; // on Kdenlive's subtitle track
        // Frames [in, out) of the show.
        const std::int64_t length = text.out - text.in;
        const std::string id = "text" + std::to_string(i);
        xml_.Open("producer", {{"id", id}, {"in", "0"}, {"out", std::to_string(length - 1)}});
        xml_.Property("length", length);
        xml_.Property("eof", "pause");
        if (Kdenlive()) {
            // A title clip: the words and their translucent band, as Kdenlive's title editor makes them.
            const Rect& band = text.band;
            // The title document is built by hand, with only the font family and the words
            // escaped. Property then escapes the whole of it once more, so it sits as text inside
            // the xmldata property.
            std::ostringstream title;
            title << "<kdenlivetitle duration=\"" << length << "\" LC_NUMERIC=\"C\" width=\"" << show_.width
                  << "\" height=\"" << show_.height << "\" out=\"" << length - 1 << "\">\n"
                  << " <item type=\"QGraphicsRectItem\" z-index=\"0\">\n"
                  << "  <position x=\"" << band.x << "\" y=\"" << band.y << "\">\n"
                  << "   <transform>1,0,0,0,1,0,0,0,1</transform>\n  </position>\n"
                  << "  <content brushcolor=\"0,0,0,140\" pencolor=\"0,0,0,0\" penwidth=\"0\" rect=\"0,0,"
                  << band.width << "," << band.height << "\"/>\n </item>\n"
                  << " <item type=\"QGraphicsTextItem\" z-index=\"1\">\n"
                  << "  <position x=\"" << band.x << "\" y=\"" << band.y << "\">\n"
                  << "   <transform>1,0,0,0,1,0,0,0,1</transform>\n  </position>\n"
                  << "  <content line-spacing=\"0\" shadow=\"0;#64000000;3;3;3\" font-underline=\"0\" box-height=\""
                  << band.height << "\" font-outline-color=\"0,0,0,255\" font=\""
                  << XmlEscaped(text.family.empty() ? "DejaVu Sans" : text.family)
                  << "\" letter-spacing=\"0\" font-pixel-size=\"" << text.pixelSize
                  << "\" font-italic=\"0\" typewriter=\"0;2;1;0;0\" alignment=\"132\" font-weight=\"63\" "
                     "font-outline=\"0\" box-width=\""
                  << band.width << "\" font-color=\"" << RgbaList(text.colour) << "\">" << XmlEscaped(text.text)
                  << "</content>\n </item>\n"
                  << " <startviewport rect=\"0,0," << show_.width << "," << show_.height << "\"/>\n"
                  << " <endviewport rect=\"0,0," << show_.width << "," << show_.height << "\"/>\n"
                  << " <background color=\"0,0,0,0\"/>\n</kdenlivetitle>\n";
            xml_.Property("mlt_service", "kdenlivetitle");
            xml_.Property("xmldata", title.str());
            xml_.Property("force_reload", 0);
            // Titles are named "Title" and other texts "Caption" followed by their index among all
            // the texts. Type 6 is passed.
            BinProperties(id, text.role == EditorTextRole::Title ? "Title" : "Caption " + std::to_string(i), 6);
            binProducers_.push_back(id);
        } else {
            // A transparent clip with Shotcut's simple text on it.
            xml_.Property("resource", "#00000000");
            xml_.Property("mlt_service", "color");
            xml_.Property("mlt_image_format", "rgba");
            xml_.Property("shotcut:caption", "transparent");
            xml_.Open("filter", {{"id", id + "_words"}, {"in", "0"}, {"out", std::to_string(length - 1)}});
            xml_.Property("mlt_service", "dynamictext");
            xml_.Property("shotcut:filter", "dynamicText");
            xml_.Property("argument", text.text);
            xml_.Property("geometry", std::to_string(text.band.x) + " " + std::to_string(text.band.y) + " "
                                          + std::to_string(text.band.width) + " " + std::to_string(text.band.height)
                                          + " 1");
            xml_.Property("family", text.family.empty() ? "DejaVu Sans" : text.family);
            xml_.Property("size", text.pixelSize);
            xml_.Property("weight", 700); // bold: the nearest the text filter draws to the show's demibold
            xml_.Property("style", "normal");
            xml_.Property("fgcolour", Hex(text.colour));
            // The same translucent black as the Kdenlive band's brushcolor, alpha 140.
            xml_.Property("bgcolour", "#8c000000");
            xml_.Property("olcolour", "#00000000");
            xml_.Property("pad", 0);
            xml_.Property("halign", "center");
            xml_.Property("valign", "middle");
            xml_.Property("outline", 0);
            xml_.Close();
        }
        // The words fade in and out as the show's do.
        if (text.fadeIn > 0 || text.fadeOut > 0) {
            xml_.Open("filter", {{"id", id + "_fade"}, {"in", "0"}, {"out", std::to_string(length - 1)}});
            xml_.Property("mlt_service", "brightness");
            xml_.Property(Kdenlive() ? "kdenlive_id" : "shotcut:filter", Kdenlive() ? "fade_to_black" : "fadeInBrightness");
            // An alpha curve over the producer's frames. With length 100, fadeIn 10 and fadeOut 10
            // it reads "0=0;10=1;89=1;99=0"; with only fadeOut 5 it reads "0=1;94=1;99=0".
            std::string level = "0=" + std::string(text.fadeIn > 0 ? "0" : "1");
            if (text.fadeIn > 0)
                level += ";" + std::to_string(text.fadeIn) + "=1";
            if (text.fadeOut > 0)
                level += ";" + std::to_string(length - 1 - text.fadeOut) + "=1;" + std::to_string(length - 1) + "=0";
            // The letters' opacity fades, not their brightness.
            xml_.Property("level", 1);
            xml_.Property("alpha", level);
            xml_.Close();
        }
        xml_.Close();
    }
}

void ProjectWriter::WordsTrack()
{
    // Words that show at once (a title over a caption, a subtitle) take
    // tracks of their own: each on the lowest words track free at its start.
    std::vector<std::size_t> order;
    // Kdenlive's subtitles are left out, as TextProducers leaves them out.
    for (std::size_t i = 0; i < show_.texts.size(); ++i)
        if (!(Kdenlive() && show_.texts[i].role == EditorTextRole::Subtitle))
            order.push_back(i);
    // Texts sorted by start. The sort is stable, so texts that start together keep their order.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return show_.texts[a].in < show_.texts[b].in; });
    // Lane 0 always exists, so there is always at least one words track, even with no texts.
    std::vector<std::vector<std::size_t>> lanes(1);
    std::vector<std::int64_t> free(1, 0);
    // Every text gets a slot, including skipped subtitles, which stay at 0 and are never read.
    textLane_.assign(show_.texts.size(), 0);
    for (const std::size_t i : order) {
        const EditorText& text = show_.texts[i];
        std::size_t lane = 0;
        // A lane is free once its last text has ended by this one's start. With a title on [0,50),
        // a caption on [20,80) and a caption on [60,90), the first caption goes to lane 1 and the
        // second back to lane 0, for two lanes in all.
        while (lane < lanes.size() && free[lane] > text.in)
            ++lane;
        if (lane == lanes.size()) {
            lanes.emplace_back();
            free.push_back(0);
        }
        lanes[lane].push_back(i);
        // Texts enter in start order, so the lane's end is its latest text's out.
        free[lane] = text.out;
        textLane_[i] = static_cast<int>(lane);
    }
    for (std::size_t lane = 0; lane < lanes.size(); ++lane) {
        // Tracks are named "words", "words2", "words3" and so on.
        const std::string id = lane == 0 ? "words" : "words" + std::to_string(lane + 1);
        const std::string name = lane == 0 ? "Words" : "Words " + std::to_string(lane + 1);
        xml_.Open("playlist", {{"id", id}});
        PlaylistName(name);
        std::int64_t at = 0;
        for (const std::size_t i : lanes[lane]) {
            const EditorText& text = show_.texts[i];
            if (text.in > at)
                xml_.Empty("blank", {{"length", std::to_string(text.in - at)}});
            // The entry's id matches the producer that TextProducers wrote for the text.
            Entry("text" + std::to_string(i), 0, text.out - text.in - 1);
            at = text.out;
        }
        EndTrack(id, name, false);
    }
    wordTracks_ = static_cast<int>(lanes.size());
}

void ProjectWriter::MusicProducers()
{
    const EditorMusic& music = show_.music;
    if (!music.songs.empty()) {
        // The songs in turn, each overlapping the one before by the crossfade,
        // for as long as the show lasts (again from the first when looping).
        double at = 0, into = music.start;
        std::size_t song = 0;
        // The show's length in seconds.
        const double end = double(show_.frames) * double(show_.fps.den) / double(show_.fps.num);
        // The guard bounds the loop, for example when looping songs have no length.
        for (int guard = 0; at < end && guard < 10000; ++guard) {
            // A song no longer than the part of it still to play gets no entry, and the next song
            // plays from its start.
            const double seconds = music.songs[song].seconds - into;
            if (seconds > 0) {
                SongEntry entry;
                entry.id = "song" + std::to_string(songs_.size());
                entry.song = song;
                entry.at = FramesOf(at);
                entry.in = FramesOf(into);
                // Clipped at the end of the show.
                entry.length = std::min(FramesOf(at + seconds), show_.frames) - entry.at;
                const bool first = songs_.empty();
                // The entry is the last one if it reaches the show's end, or if it is the final
                // song and there is no loop.
                const bool last = at + seconds >= end
                    || (song + 1 == music.songs.size() && !music.loop);
                // The first song fades in over the music's fade-in. Each later song rises over the
                // crossfade that its predecessor falls over.
                if (first && music.fadeIn > 0)
                    entry.ramps.push_back({0, FramesOf(music.fadeIn), true});
                if (!first && music.crossfade > 0)
                    entry.ramps.push_back({0, FramesOf(music.crossfade), true});
                // The last song fades out over fadeOut; any other song falls over the crossfade.
                if (last) {
                    const std::int64_t fade = FramesOf(music.fadeOut);
                    entry.ramps.push_back({entry.length - fade, entry.length, false});
                } else if (music.crossfade > 0) {
                    entry.ramps.push_back({entry.length - FramesOf(music.crossfade), entry.length, false});
                }
                songs_.push_back(entry);
                if (last)
                    break;
                // The next song starts one crossfade before this one ends. A 30 s song with a 2 s
                // crossfade at 25 fps fills frames [0,750) and falls over {700,750}; the next song
                // starts at frame 700 and rises over {0,50}.
                at += seconds - music.crossfade;
            }
            into = 0;
            // Wraps to the first song. Without a loop the plan stops after the last.
            song = (song + 1) % music.songs.size();
            if (song == 0 && !music.loop)
                break;
        }
    }
    // One producer per entry, even when a song repeats, so that each carries its own fades.
    for (const SongEntry& entry : songs_) {
        const EditorSound& sound = music.songs[entry.song];
        xml_.Open("producer", {{"id", entry.id}});
        xml_.Property("resource", PathOf(sound.path));
        xml_.Property("mlt_service", "avformat");
        xml_.Property("video_index", -1);
        xml_.Property("seekable", 1);
        BinProperties(entry.id, fs::path(sound.path).filename().string(), 1);
        binProducers_.push_back(entry.id);
        // The volume filter spans the song frames the entry plays, with keyframes from
        // LevelKeyframes.
        if (!entry.ramps.empty()) {
            xml_.Open("filter", {{"id", entry.id + "_fades"},
                                 {"in", std::to_string(entry.in)},
                                 {"out", std::to_string(entry.in + entry.length - 1)}});
            xml_.Property("mlt_service", "volume");
            xml_.Property(Kdenlive() ? "kdenlive_id" : "shotcut:filter", Kdenlive() ? "volume" : "fadeInVolume");
            xml_.Property("level", LevelKeyframes(entry.ramps, entry.length));
            xml_.Close();
        }
        xml_.Close();
    }
    for (std::size_t i = 0; i < music.voices.size(); ++i) {
        // One producer per voice, "voice" followed by its index, played on the voices track.
        xml_.Open("producer", {{"id", "voice" + std::to_string(i)}});
        xml_.Property("resource", PathOf(music.voices[i].sound.path));
        xml_.Property("mlt_service", "avformat");
        xml_.Property("video_index", -1);
        xml_.Property("seekable", 1);
        BinProperties("voice" + std::to_string(i), fs::path(music.voices[i].sound.path).filename().string(), 1);
        binProducers_.push_back("voice" + std::to_string(i));
        xml_.Close();
    }
}

void ProjectWriter::AudioTracks()
{
    const EditorMusic& music = show_.music;
    // The music lowered under the voices: down over the attack, up over the release.
    std::string ducking;
    // Ducking is written only when there are voices, songs, and a positive depth.
    if (!music.voices.empty() && !songs_.empty() && music.duckDb > 0) {
        std::vector<std::pair<std::int64_t, std::int64_t>> spans;
        for (const EditorVoice& voice : music.voices)
            spans.push_back({FramesOf(voice.start), FramesOf(voice.start + voice.sound.seconds + DuckHold)});
        std::sort(spans.begin(), spans.end());
        std::vector<std::pair<std::int64_t, std::int64_t>> merged;
        for (const auto& span : spans) {
            // Spans closer than the release are merged, so the music does not rise and fall again
            // in between. At 25 fps the release is 13 frames, so [100,150] and [160,200] merge
            // into [100,200].
            if (!merged.empty() && span.first <= merged.back().second + FramesOf(DuckRelease))
                merged.back().second = std::max(merged.back().second, span.second);
            else
                merged.push_back(span);
        }
        // Keyframes in decibels. With duckDb 12 at 25 fps, the span [100,200] gives
        // "0=0;100=0;103=-12;200=-12;213=0". The attack is at least one frame, so that two levels
        // never fall on one frame.
        ducking = "0=0";
        const std::string down = Number(-music.duckDb, 5);
        for (const auto& [from, to] : merged) {
            ducking += ";" + std::to_string(from) + "=0;" + std::to_string(from + std::max<std::int64_t>(FramesOf(DuckAttack), 1))
                + "=" + down + ";" + std::to_string(to) + "=" + down + ";"
                + std::to_string(to + FramesOf(DuckRelease)) + "=0";
        }
    }
    // Both music tracks carry the same ducking, and neither is written when there are no songs.
    for (int track = 0; track < 2 && !songs_.empty(); ++track) {
        xml_.Open("playlist", {{"id", "music" + std::to_string(track + 1)}});
        PlaylistName(track == 0 ? "Music 1" : "Music 2");
        std::int64_t at = 0;
        for (std::size_t i = static_cast<std::size_t>(track); i < songs_.size(); i += 2) {
            const SongEntry& entry = songs_[i];
            if (entry.at > at)
                xml_.Empty("blank", {{"length", std::to_string(entry.at - at)}});
            // The entry plays frames [in, in + length - 1] of its song.
            Entry(entry.id, entry.in, entry.in + entry.length - 1);
            at = entry.at + entry.length;
        }
        if (!ducking.empty()) {
            xml_.Open("filter", {{"id", "ducking" + std::to_string(track + 1)}});
            xml_.Property("mlt_service", "volume");
            xml_.Property(Kdenlive() ? "kdenlive_id" : "shotcut:filter", Kdenlive() ? "volume" : "audioGain");
            xml_.Property("level", ducking);
            xml_.Close();
        }
        EndTrack("music" + std::to_string(track + 1), track == 0 ? "Music 1" : "Music 2", true);
    }
    if (!music.voices.empty()) {
        xml_.Open("playlist", {{"id", "voices"}});
        PlaylistName("Voices");
        std::vector<std::size_t> order(music.voices.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        // Voices in order of start. The sort is stable, so ties keep their order.
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return music.voices[a].start < music.voices[b].start; });
        std::int64_t at = 0;
        for (const std::size_t i : order) {
            const EditorVoice& voice = music.voices[i];
            // A voice that starts before the previous one ended loses its head. If A ends at frame
            // 200 and B starts at 180 with 50 frames, B plays from frame 200 with in 20 and out
            // 49.
            const std::int64_t from = std::max(FramesOf(voice.start), at);
            const std::int64_t length = std::min(FramesOf(voice.start + voice.sound.seconds), show_.frames) - from;
            // A voice wholly covered by an earlier one, or starting past the show's end, is
            // dropped.
            if (length <= 0)
                continue;
            if (from > at)
                xml_.Empty("blank", {{"length", std::to_string(from - at)}});
            Entry("voice" + std::to_string(i), from - FramesOf(voice.start), from - FramesOf(voice.start) + length - 1);
            at = from + length;
        }
        EndTrack("voices", "Voices", true);
    }
    if (!clipSoundIds_.empty()) {
        xml_.Open("playlist", {{"id", "clip_sounds"}});
        PlaylistName("Clip sound");
        std::int64_t at = 0;
        std::size_t next = 0;
        // Pictures are walked in index order, the order PictureProducers filled clipSoundIds_, so
        // `next` pairs each clip with its own sound.
        for (std::size_t i = 0; i < show_.pictures.size(); ++i) {
            const EditorPicture& picture = show_.pictures[i];
            if (!(picture.clip && picture.clipSound))
                continue;
            if (picture.holdStart > at)
                xml_.Empty("blank", {{"length", std::to_string(picture.holdStart - at)}});
            // The show plays a clip's sound from its start while it is held.
            xml_.Empty("entry", {{"producer", clipSoundIds_[next++]},
                                 {"in", "0"},
                                 {"out", std::to_string(picture.holdEnd - picture.holdStart - 1)}});
            at = picture.holdEnd;
        }
        EndTrack("clip_sounds", "Clip sound", true);
    }
}

// The plugin's value of an option: a switch as 0 or 1, a count as its share
// of the usual range.
double PluginValue(const EffectSettings& settings, std::size_t option)
{
    // An option's declared kind and usual range.
    const EffectOption& declared = settings.Info().optionSlots[option];
    if (declared.kind == OptionKind::Switch)
        return settings.Value(option) != 0 ? 1.0 : 0.0;
    // A count becomes its place in the usual range: value 3 in [0,10] gives 0.3. A value outside
    // the range gives less than 0 or more than 1, and a range with no width gives 0.
    return declared.usualMax == declared.usualMin
        ? 0.0
        : static_cast<double>(settings.Value(option) - declared.usualMin) / (declared.usualMax - declared.usualMin);
}

void ProjectWriter::Transitions()
{
    // The words over the picture they belong to (subtitles over the one shown when they start).
    const auto pictureAt = [&](std::int64_t frame) {
        int shown = 0;
        for (std::size_t i = 0; i < show_.pictures.size(); ++i)
            if (show_.pictures[i].start <= frame)
                shown = static_cast<int>(i);
        return shown;
    };
    for (std::size_t i = 0; i < show_.texts.size(); ++i) {
        const EditorText& text = show_.texts[i];
        if (Kdenlive() && text.role == EditorTextRole::Subtitle)
            continue;
        // Titles and captions are composited over the picture they name.
        const int picture = text.role == EditorTextRole::Subtitle ? pictureAt(text.in) : text.picture;
        xml_.Open("transition", {{"in", std::to_string(text.in)}, {"out", std::to_string(text.out - 1)}});
        xml_.Property("a_track", TrackOf(picture));
        // The words track's index comes from the text's lane.
        xml_.Property("b_track", FirstWordsTrack + textLane_[i]);
        xml_.Property("mlt_service", "qtblend");
        xml_.Property(Kdenlive() ? "kdenlive_id" : "shotcut:transition", "qtblend");
        xml_.Property("compositing", 0);
        xml_.Close();
    }
    for (std::size_t i = 0; i < show_.reveals.size(); ++i) {
        const EditorReveal& reveal = show_.reveals[i];
        // A reveal with no frames writes no transition.
        const auto frames = static_cast<std::int64_t>(reveal.steps.size());
        if (frames <= 0)
            continue;
        // Reveal i goes from picture i to picture i + 1, which are on different tracks because
        // pictures alternate.
        const int from = TrackOf(static_cast<int>(i)), to = TrackOf(static_cast<int>(i) + 1);
        const std::string name(reveal.effect.Info().name);
        xml_.Open("transition", {{"id", "reveal" + std::to_string(i)},
                                 {"in", std::to_string(reveal.start)},
                                 {"out", std::to_string(reveal.start + frames - 1)}});
        // The outgoing picture is the transition's first input, the incoming its second.
        xml_.Property("a_track", from);
        xml_.Property("b_track", to);
        if (reveal.plugin) {
            xml_.Property("mlt_service", "frei0r.varcanza_" + name);
            if (Kdenlive())
                xml_.Property("kdenlive_id", "frei0r.varcanza_" + name);
            // Each frame's share of the run's steps, exactly as the show
            // counts them (the plugin rounds the share to the nearest step).
            std::string position;
            for (std::int64_t j = 0; j < frames; ++j) {
                if (!position.empty())
                    position += ";";
                // Each frame's share is its step count over the run's total: steps 1, 2, 3, 4 of 4
                // give 0.25, 0.5, 0.75 and 1. A total of 0 gives 1. Seventeen digits keep the
                // double exact.
                const double share = reveal.total > 0 ? double(reveal.steps[std::size_t(j)]) / double(reveal.total) : 1.0;
                position += std::to_string(j) + "=" + Number(share, 17);
            }
            xml_.Property("position", position);
            // Each of the effect's options is written under its declared name, as its share of the
            // usual range.
            for (std::size_t option = 0; option < reveal.effect.Info().optionCount; ++option)
                xml_.Property(reveal.effect.Info().optionSlots[option].name, Number(PluginValue(reveal.effect, option), 17));
            xml_.Property("easing", "linear");
            xml_.Property("softness", Number(show_.softness, 17));
        } else {
            // Without the plugin, a luma wipe plays the reveal's wipe map at the show's softness.
            xml_.Property("mlt_service", "luma");
            if (Kdenlive())
                xml_.Property("kdenlive_id", "wipe");
            xml_.Property("resource", PathOf(reveal.wipeMap));
            xml_.Property("softness", show_.softness);
        }
        // Kdenlive's reveals are numbered from 1.
        if (Kdenlive())
            xml_.Property("kdenlive:reveal", std::to_string(i + 1));
        xml_.Close();
    }
    // Every sound track is heard: mixed down into the bottom track.
    const int soundTracks = (songs_.empty() ? 0 : 2) + (show_.music.voices.empty() ? 0 : 1)
        + (clipSoundIds_.empty() ? 0 : 1);
    for (int k = 0; k < soundTracks; ++k) {
        xml_.Open("transition", {{"id", "sound" + std::to_string(k + 1)}});
        xml_.Property("a_track", 0);
        xml_.Property("b_track", FirstWordsTrack + wordTracks_ + k);
        xml_.Property("mlt_service", "mix");
        xml_.Property("always_active", 1);
        xml_.Property("sum", 1);
        if (Kdenlive()) {
            xml_.Property("kdenlive_id", "mix");
            xml_.Property("internal_added", 237);
            xml_.Property("accepts_blanks", 1);
        }
        xml_.Close();
    }
}

void ProjectWriter::KdenliveBin()
{
    // Kdenlive's bin: the document's settings and an entry for every producer it lists.
    xml_.Open("playlist", {{"id", "main_bin"}});
    xml_.Property("kdenlive:docproperties.version", "1.00");
    xml_.Property("kdenlive:docproperties.kdenliveversion", "22.12.3");
    xml_.Property("kdenlive:docproperties.profile", "");
    xml_.Property("kdenlive:docproperties.audioChannels", 2);
    xml_.Property("kdenlive:docproperties.enableproxy", 0);
    xml_.Property("kdenlive:docproperties.documentid", "1700000000000");
    xml_.Property("kdenlive:docproperties.decimalPoint", ".");
    xml_.Property("kdenlive:docproperties.position", 0);
    xml_.Property("kdenlive:docproperties.seekOffset", 30000);
    xml_.Property("kdenlive:docproperties.verticalzoom", 1);
    xml_.Property("kdenlive:docproperties.zonein", 0);
    xml_.Property("kdenlive:docproperties.zoneout", show_.frames);
    xml_.Property("kdenlive:docproperties.zoom", 8);
    xml_.Property("kdenlive:docproperties.guides", "[]");
    xml_.Property("kdenlive:docproperties.uuid", "{5f1c7a3e-0b6d-4b8a-9a77-3c2d1e0f4a10}");
    xml_.Property("kdenlive:docproperties.activeTrack", 1);
    xml_.Property("xml_retain", 1);
    // An empty list is written when the show has a subtitle file.
    if (!show_.subtitleFile.empty())
        xml_.Property("kdenlive:docproperties.subtitlesList", "");
    // Every producer registered through BinProperties, in the order it was written.
    for (const std::string& id : binProducers_)
        xml_.Empty("entry", {{"producer", id}, {"in", "0"}});
    xml_.Close();
}

std::string ProjectWriter::Write()
{
    // The XML declaration goes first, before any element is open.
    xml_.Raw("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n");
    if (Kdenlive())
        xml_.Open("mlt", {{"LC_NUMERIC", "C"}, {"version", "7.12.0"}, {"producer", "main_bin"}, {"root", folder_}});
    else
        xml_.Open("mlt", {{"LC_NUMERIC", "C"}, {"version", "7.12.0"}, {"title", "Varcanza show"}, {"root", folder_}});
    // Producers and playlists come before the main tractor that refers to them, and tracks_ is
    // complete only once AudioTracks has run.
    Profile();
    Background();
    PictureProducers();
    PictureTracks();
    TextProducers();
    WordsTrack();
    MusicProducers();
    AudioTracks();
    // The bin is written after every producer and before the main tractor.
    if (Kdenlive())
        KdenliveBin();
    else
        binProducers_.clear();
    xml_.Open("tractor", {{"id", "maintractor"}, {"in", "0"}, {"out", std::to_string(show_.frames - 1)}});
    if (!Kdenlive())
        xml_.Property("shotcut", 1);
    // Tracks are listed in the order they were pushed, bottom up. The background track has no hide
    // attribute; each other track hides what its kind does not carry.
    for (std::size_t i = 0; i < tracks_.size(); ++i) {
        if (i == 0)
            xml_.Empty("track", {{"producer", tracks_[i].producer}});
        else
            xml_.Empty("track", {{"producer", tracks_[i].producer}, {"hide", tracks_[i].audio ? "video" : "audio"}});
    }
    // The transitions sit inside the main tractor, after its tracks.
    Transitions();
    // The subtitles filter is written inside the main tractor, so it draws over the whole show.
    if (Kdenlive() && !show_.subtitleFile.empty()) {
        // Kdenlive's subtitle track: its SubRip file, drawn over the whole show.
        xml_.Open("filter", {{"id", "subtitles"}});
        xml_.Property("mlt_service", "avfilter.subtitles");
        xml_.Property("internal_added", 237);
        xml_.Property("av.filename", show_.subtitleFile);
        xml_.Close();
    }
    // Closes the main tractor, then the mlt element.
    xml_.Close();
    xml_.Close();
    return xml_.Text();
}

} // namespace

} // namespace project_xml

// Escapes the five XML specials, and newlines as "&#10;", so that line breaks survive in attribute
// values, where a parser would turn a raw newline into a space.
std::string XmlEscaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        case '\n': out += "&#10;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string FindFrei0rPlugin(EffectId effect)
{
    const std::string file = "varcanza_" + std::string(InfoOf(effect).name) + ".so";
    std::vector<fs::path> folders;
    // A non-empty FREI0R_PATH is the only list searched. It is split at each colon, and an empty
    // piece (as in "a::b") looks the file up in the current directory.
    if (const char* path = std::getenv("FREI0R_PATH"); path && *path) {
        std::string_view list = path;
        while (!list.empty()) {
            const auto colon = list.find(':');
            folders.emplace_back(std::string(list.substr(0, colon)));
            list = colon == std::string_view::npos ? std::string_view{} : list.substr(colon + 1);
        }
    } else {
        // Without FREI0R_PATH, the folder under the home directory comes first, then three system
        // folders.
        if (const char* home = std::getenv("HOME"))
            folders.push_back(fs::path(home) / ".frei0r-1/lib");
        folders.emplace_back("/usr/local/lib/frei0r-1");
        folders.emplace_back("/usr/lib/frei0r-1");
        folders.emplace_back("/usr/lib/x86_64-linux-gnu/frei0r-1");
    }
    for (const fs::path& folder : folders) {
        // An error_code keeps an unreadable folder from throwing; it counts as not found.
        std::error_code error;
        if (fs::is_regular_file(folder / file, error))
            return (folder / file).string();
    }
    // An empty string when no folder holds the file.
    return {};
}

std::string MltProjectXml(const EditorShow& show, EditorFlavour flavour, const std::string& projectFolder,
                          std::vector<std::string>& notes)
{
    // One note per reveal that has no plugin, numbered from 1, naming the plugin file and the wipe
    // map played instead.
    for (std::size_t i = 0; i < show.reveals.size(); ++i) {
        if (!show.reveals[i].plugin)
            notes.push_back("reveal " + std::to_string(i + 1) + " (" + std::string(show.reveals[i].effect.Info().name)
                            + "): the frei0r plugin varcanza_" + std::string(show.reveals[i].effect.Info().name)
                            + ".so is not installed, so the editor's luma transition plays its wipe map '"
                            + fs::path(show.reveals[i].wipeMap).filename().string()
                            + "' (the same order, at the editor's pace and softness)");
    }
    return project_xml::ProjectWriter(show, flavour, projectFolder, notes).Write();
}

} // namespace varcanza::render
