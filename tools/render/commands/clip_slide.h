#pragma once

// A video clip as a slide: its frames placed on the show's canvas as a
// picture would be.

#include "placement.h"
#include "video_clip.h"

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

namespace varcanza::render {

// A clip on a canvas of the show's size, placed as `fit` says (Auto chosen
// by the clip's shape; motion none), over `background`: a frame at a time, at times that never go back.
class ClipSlide {
public:
    // Opens the clip; throws ClipUnreadable with the cause.
    ClipSlide(const QString& path, QSize canvas, Fit fit, const QColor& background);

    // The canvas showing the clip's frame nearest `seconds` from its start
    // (past its end, its last frame), of the same format Place gives.
    QImage At(double seconds);

    // Whether its frames fill the canvas exactly, upright as stored, so that
    // a writer may take them straight from the clip (FrameWriter::AddClip).
    bool FillsCanvas() const { return scaled_ == canvas_ && clip_.Unturned(); }
    VideoClip& Clip() { return clip_; }

private:
    VideoClip clip_;
    QSize canvas_;
    Fit fit_;
    QColor background_;
    QSize scaled_; // the size its frames are decoded at
};

} // namespace varcanza::render
