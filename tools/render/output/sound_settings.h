#pragma once

// What a show's sound is made of: its files in turn, where it starts, its
// fades and crossfades (the program's side of video_module_api.h's VarcanzaSound).

#include <optional>
#include <string>
#include <vector>

namespace varcanza::render {

// A voice spoken over the music (see video_module_api.h's VarcanzaVoice).
struct VoiceSettings {
    std::string path;  // in the local 8-bit encoding
    double start = 0;  // seconds from the show's start
};

// How far the music is lowered while a voice is heard, unless --duck says.
inline constexpr double DefaultDuckDb = 12;
// The loudness a show's sound is brought to unless --loudness says (what
// sites that play videos bring theirs to), and the true peak it stays under.
inline constexpr double DefaultLoudness = -14;
inline constexpr double TruePeakCeiling = -1;

struct SoundSettings {
    std::vector<std::string> tracks; // played in turn; none: no sound
    double start = 0;                // seconds into the first track
    double fadeIn = 0;               // seconds, at the show's start
    double fadeOut = 1;              // seconds, at the show's end, and at the music's end when it ends first
    double crossfade = 0.5;          // seconds between two tracks, and at a loop's seam
    bool loop = false;               // the tracks again after the last, for as long as the show lasts
    std::vector<VoiceSettings> voices{}; // over the music (or silence), the music lowered under them
    double duckDb = DefaultDuckDb;
    // The integrated loudness (EBU R128) the whole mix is brought to, in
    // LUFS, its true peak kept at or under -1 dBTP; none: as the files are.
    std::optional<double> loudness = DefaultLoudness;

    // Whether there is no music (there may still be voices).
    bool Empty() const { return tracks.empty(); }
};

// A beat that starts a bar or a phrase, and how clearly it does, 0 to 1.
struct MarkedTime {
    double time = 0;
    double strength = 0;
};

// The beats of a show's music (see varcanza_audio_beats).
struct MusicBeats {
    std::vector<double> times; // seconds from the music's start, rising
    std::vector<MarkedTime> downbeats{}; // the first beat of each bar, rising
    std::vector<MarkedTime> phrases{};   // the downbeats a phrase starts on, rising
    double bpm = 0;
    double seconds = 0; // the music's length
    double end = 0;     // where its last sound has died away (its silent end left out)
    std::vector<float> levels{}; // its level (root mean square) every levelStep seconds: its waveform
    double levelStep = 0;
    bool steady = false;
};

} // namespace varcanza::render
