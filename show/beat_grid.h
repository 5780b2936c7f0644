#pragma once

// Beats fitted to one steady grid: a tempo that may drift slowly and one
// phase kept from the music's start to its end. Part of the show engine:
// the video module and the page both fit their beats with it.

#include <array>
#include <span>
#include <vector>

namespace varcanza {

// What the fit reads of the music.
struct BeatEvidence {
    // The onset strength (0 or more), one value every `hop` seconds, value
    // i centred on start + i * hop.
    std::vector<float> strength;
    double hop = 0;
    double start = 0;
    // The beats of a tracker that follows the music as it plays (aubio's):
    // its tempo, though not always its phase.
    std::vector<double> trackerBeats;
    // The onsets found at a finer step, rising: where a beat is placed exactly.
    std::vector<double> onsets;
    // Beats a minute the tempo should be near (half or double the tempo
    // found are the same beat); 0 for no hint.
    double bpmHint = 0;
};

struct FittedBeats {
    std::vector<double> times; // seconds, rising; empty when not steady
    double bpm = 0;            // beats a minute from the first to the last; 0 when not steady
    bool steady = false;
};

// The tempo from the tracker's beats (else from the strength's periodicity),
// moved by whole octaves to the one nearest the hint; how it drifts, from
// the periodicity of a few seconds at a time; then the beats as the path
// through the strength that gathers the most onsets while keeping every
// interval within a tenth of the tempo there (dynamic programming), so that
// no stretch can slip half a beat out of step with the rest. Beats in the
// silence before the music and after it are left out, and each beat is
// placed on the onset found within 12 ms of it (one with none, as far from
// its step as the others are from theirs). The music is steady when it keeps
// a clear periodicity, at least eight beats are found, and most of them sit
// on onsets; otherwise nothing is returned.
FittedBeats FitBeatGrid(const BeatEvidence& evidence);

// What the bars and phrases are found from, besides the beats.
struct FormEvidence {
    // The onset strength of the whole band, as BeatEvidence's.
    std::vector<float> strength;
    // The onset strength of the low band alone (the kick drum's, below about
    // 170 Hz), one value every `hop` seconds, value i centred on start + i * hop.
    std::vector<float> low;
    double hop = 0;
    double start = 0;
    // The harmony: the spectrum's energy folded onto the twelve pitch classes
    // (C, C#, ... B), one every `chromaHop` seconds, value i centred on
    // chromaStart + i * chromaHop.
    std::vector<std::array<float, 12>> chroma;
    double chromaHop = 0;
    double chromaStart = 0;
};

// A beat that starts something (a bar, a phrase), and how clearly it does, 0 to 1.
struct MarkedBeat {
    double time = 0;
    double strength = 0;
};

struct MusicForm {
    // The first beat of each bar (of four beats), rising. A downbeat's
    // strength is its accent's share of its own and the bar's other beats'
    // mean accent: 0.5 where the bar's beats sound alike, near 1 where the
    // one stands out.
    std::vector<MarkedBeat> downbeats;
    // The downbeats where a phrase starts (where the harmony, the rhythm or
    // the level changes), the first downbeat always among them; a phrase
    // lasts at least MinPhraseBars bars. Its strength is its change against
    // the song's largest (1 for the first).
    std::vector<MarkedBeat> phrases;
};

inline constexpr int BeatsPerBar = 4;
inline constexpr int MinPhraseBars = 4;

// The bars and phrases of music whose beats are `beats` (a steady grid, as
// FitBeatGrid gives). The bars' phase is the one whose first beats carry
// most of the low band's onsets and the harmony's changes (the kick on the
// one, chords changing on it); beats before the first downbeat are an
// upbeat. A phrase starts at a bar where what the bars before it sound like
// (their harmony, their rhythm, their level) differs most from the bars
// after it, and clearly so. Empty without at least two bars.
MusicForm FindMusicForm(const FormEvidence& evidence, std::span<const double> beats);

} // namespace varcanza
