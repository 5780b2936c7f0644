/*
 * Resolves the --background colour and refuses a colour the output cannot show, exiting with
 * status 2 in either case.
 */
#include "output_options.h"

#include "defaults.h"
#include "render_error.h"

namespace varcanza::render {

QColor BackgroundOf(const OutputOptions& output, const std::string& command)
{
    // An empty --background keeps the default, which is still checked against MP4 below.
    QColor colour = DefaultBackground();
    if (!output.background.empty()) {
        colour = QColor(QString::fromStdString(output.background));
        if (!colour.isValid())
            throw RenderError("bad value for --background: '" + output.background
                                  + "' is not a colour (a name such as white, transparent, or #RRGGBB) (see "
                                    "varcanza-render "
                                  + command + " --help)",
                              2);
    }
    // Any alpha under 255 counts as see-through, so a half-opaque colour is refused for MP4 too.
    if (colour.alpha() < 255 && output.kind == OutputKind::Mp4)
        throw RenderError("--background " + output.background
                              + ": an MP4 video has no transparency; write .webm, .webp, .gif or PNG frames",
                          2);
    return colour;
}

} // namespace varcanza::render
