#pragma once

// What a show's sound is made of: its files in turn, where it starts, its
// fades and crossfades (the program's side of video_module_api.h's VarcanzaSound).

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

struct SoundSettings {
    std::vector<std::string> tracks; // played in turn; none: no sound
    double start = 0;                // seconds into the first track
    double fadeIn = 0;               // seconds, at the show's start
    double fadeOut = 1;              // seconds, at the show's end, and at the music's end when it ends first
    double crossfade = 0.5;          // seconds between two tracks, and at a loop's seam
    bool loop = false;               // the tracks again after the last, for as long as the show lasts
    std::vector<VoiceSettings> voices{}; // over the music (or silence), the music lowered under them
    double duckDb = DefaultDuckDb;

    // Whether there is no music (there may still be voices).
    bool Empty() const { return tracks.empty(); }
};

// The beats of a show's music (see varcanza_audio_beats).
struct MusicBeats {
    std::vector<double> times; // seconds from the music's start, rising
    double bpm = 0;
    double seconds = 0; // the music's length
    bool steady = false;
};

} // namespace varcanza::render
