/*
 * Plays a run either unpaced, updating the changed pixels once it has ended, or paced: the pane
 * calls StepsMade every StepsPerFrame pixel steps, and each call repaints what changed, handles
 * pending events and sleeps until that step count's due time.
 */
#include "presenter.h"

#include <QCoreApplication>

#include <thread>

namespace varcanza {

void ImmediatePresenter::Present(PicturePane& shown, const std::function<void()>& run)
{
    run();
    shown.update(shown.TakeChangedRegion());
}

void PacedPresenter::Present(PicturePane& shown, const std::function<void()>& run)
{
    // What the pane shows before the run, a freshly loaded picture, shows at once.
    shown.repaint();

    struct StopWatching {
        PicturePane& pane;
        // Clears the watch even when run throws, so the pane never calls back into a presenter
        // that has returned.
        ~StopWatching() { pane.WatchSteps(0, {}); }
    } stopWatching{shown};

    shown_ = &shown;
    stepsMade_ = 0;
    start_ = Clock::now();
    shown.WatchSteps(StepsPerFrame, [this] { return StepsMade(); });
    run();
    ShowFrame();
}

std::int64_t PacedPresenter::StepsMade()
{
    stepsMade_ += StepsPerFrame;
    ShowFrame();
    // Sleeping to a time counted from start_, not for a fixed span, keeps slow frames from adding
    // up.
    std::this_thread::sleep_until(start_ + std::chrono::microseconds(stepsMade_ * 1'000'000 / StepsPerSecond));
    return StepsPerFrame;
}

void PacedPresenter::ShowFrame()
{
    shown_->repaint(shown_->TakeChangedRegion());
    QCoreApplication::processEvents();
}

} // namespace varcanza
