#pragma once

// How a run is shown while it plays: at once, or at the demonstration's pace.

#include "pacing.h"
#include "picture_pane.h"

#include <chrono>
#include <cstdint>
#include <functional>

namespace varcanza {

// Shows an effect run on the screen while it plays.
class Presenter {
public:
    virtual ~Presenter() = default;
    // Plays a run that draws on `shown`; returns when the run has ended and shows.
    virtual void Present(PicturePane& shown, const std::function<void()>& run) = 0;
};

// Runs at full speed and shows the result once it has ended: for tests and tools.
class ImmediatePresenter final : public Presenter {
public:
    void Present(PicturePane& shown, const std::function<void()>& run) override;
};

// Paces a run at a constant number of pixel steps a second, so that it can be
// watched, and shows the steps made so far at the display's rate. Between
// frames it sleeps, and it keeps the window system's events flowing.
class PacedPresenter final : public Presenter {
public:
    static constexpr std::int64_t StepsPerSecond = PacedStepsPerSecond;
    static constexpr std::int64_t FramesPerSecond = 60;
    static constexpr std::int64_t StepsPerFrame = StepsPerSecond / FramesPerSecond;

    void Present(PicturePane& shown, const std::function<void()>& run) override;

private:
    using Clock = std::chrono::steady_clock;

    // The steps of a frame have been made: shows them, waits for the frame's
    // time and returns the steps of the next.
    std::int64_t StepsMade();
    void ShowFrame();

    PicturePane* shown_ = nullptr;
    Clock::time_point start_;
    std::int64_t stepsMade_ = 0;
};

} // namespace varcanza
