#pragma once

// A slideshow cut on its music's form: on beats, on the first beat of each
// bar, with a new picture on each phrase, or ending with the music's last
// sound (--fit-to-music).

#include "slide_timing.h"
#include "slideshow.h"
#include "slideshow_options.h"
#include "sound_settings.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace varcanza::render {

// The music's beats as FindMusicBeats finds them, each song's once a run
// (the plan, the pictures --loop-pictures adds and the timing ask alike).
MusicBeats MusicBeatsOnce(const SoundSettings& sound, double until, double bpm);

// The beats given instead of found (--beats FILE, or a planned document's
// beats with its downbeats and phrases), steady; with --fit-to-music the
// music ends where its file does.
MusicBeats GivenMusicBeats(const SlideshowOptions& options);

// The downbeats of `beats`: those found, or where there are none (beats
// read from --beats FILE) every fourth beat from the first.
std::vector<double> DownbeatTimes(const MusicBeats& beats);
// The phrases' starts found in `beats`.
std::vector<double> PhraseTimes(const MusicBeats& beats);
// `times` up to `end`.
std::vector<double> MarksUpTo(std::vector<double> times, double end);

// A new picture on each phrase: the reveals of `onBars` (a show cut on the
// bars `bars`, rising) moved so that one starts on each phrase start that
// falls within the show after the first phrase, the first picture's (each as near as may be to where it was, in
// order), and the others spread evenly over the bars of their phrase. With
// fewer reveals than phrases, each moves to the phrase start nearest it.
// Empty when a phrase has more pictures than bars, or a reveal would not
// end before the next starts.
std::optional<BeatTimes> OnPhrases(const BeatTimes& onBars, std::span<const double> bars,
                                   std::span<const double> phrases, double transition);

// The show cut on `beats` (steady) as options.sync and options.fitToMusic
// ask: see SlideTiming::OnBeats for the beats and the bars (counted from the
// downbeats found) and OnPhrases. With fitToMusic the show ends where the
// music's last sound dies away, the last reveal starts on its last phrase
// (the last that leaves the reveal and a bar before the end), and the other
// pictures share the bars (or beats) before it; `note` says when the music
// has room for many more or fewer pictures than given. `musicEnd`: the end
// of the music the show is fitted to with --fit-to-audio. Empty when the
// reveals do not fit.
std::optional<BeatTimes> CutOnMusic(std::span<const SlideHold> holds, double transition, const MusicBeats& beats,
                                    const SlideshowOptions& options, std::optional<double> musicEnd,
                                    const std::function<void(const std::string&)>& note);

// With --fit-to-music and --loop-pictures: `slides` again in turn, as many
// as the music has room for at their holds; otherwise as they are.
std::vector<Slide> LoopedToMusic(std::vector<Slide> slides, const SlideshowOptions& options);

// How many pictures the music has room for, at their holds, ending with it.
int PicturesThatFit(std::span<const SlideHold> holds, double transition, const MusicBeats& beats);

} // namespace varcanza::render
