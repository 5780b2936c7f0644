/*
 * Draws a slideshow's storyboard sheet and writes it as a PNG. WriteShowStoryboard turns a planned
 * show's frame timing into seconds per slide, gathers the music's waveform and marks, and hands
 * them to WriteStoryboard, which builds the sheet with DrawStoryboard as an in-memory PNG before
 * any file is written. DrawStoryboard lays the slides out in a grid whose cells StoryboardCell
 * also computes from the same column count and thumbnail height, so the two must change together.
 * Each thumbnail has the part ShownPart says the frame shows outlined. A timeline strip below
 * carries the waveform, the reveal bands, the beat ticks and a seconds axis.
 */
#include "storyboard.h"

#include "music_timing.h"
#include "output_file.h"
#include "render_error.h"
#include "show_timing.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetrics>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace varcanza::render {

namespace {

// The sheet's layout, in pixels.
constexpr int Margin = 24;
constexpr int Gap = 16;
constexpr int ThumbWidth = 240;
// Two text lines go under each thumbnail: its time, then its caption.
constexpr int TextLines = 2;
constexpr int LineHeight = 18;
constexpr int StripHeight = 180;
constexpr int AxisHeight = 20;

const QColor Background(24, 24, 28);
const QColor Cell(44, 44, 50);
const QColor Text(235, 235, 235);
const QColor Quiet(150, 150, 155);
const QColor Crop(255, 214, 0);
const QColor Focus(0, 220, 255);
const QColor Cut(235, 60, 60);
const QColor Phrase(255, 140, 0);
const QColor Wave(90, 150, 230);

// More slides get more columns so the sheet stays short: up to 12 slides take 4 columns, up to 48
// take 6, and more take 8. So 13 slides fill 3 rows of 6.
int Columns(std::size_t count)
{
    return count <= 12 ? 4 : count <= 48 ? 6 : 8;
}

// "1:05.2" from seconds.
QString Clock(double seconds)
{
    // Rounds to tenths first and takes every field from that count, so 59.96 s becomes 600 tenths
    // and reads 1:00.0, not 0:60.0, and 65.24 s gives 652 tenths, 1:05.2. Negative times clamp to
    // zero, and minutes never roll over into hours.
    const auto tenths = static_cast<long long>(std::llround(std::max(0.0, seconds) * 10));
    return QStringLiteral("%1:%2.%3")
        .arg(tenths / 600)
        .arg(tenths / 10 % 60, 2, 10, QLatin1Char('0'))
        .arg(tenths % 10);
}

// The picture scaled to fit `bounds`, upright, and its own upright size; a null image when it cannot be read.
QImage Thumbnail(const QString& path, QSize bounds, Size& size)
{
    QImageReader reader(path);
    // Auto-transform makes the read image upright by its stored orientation, while size() still
    // reports the stored size. A 90-degree turn swaps that size's width and height.
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    const bool turned = (reader.transformation() & QImageIOHandler::TransformationRotate90) != 0;
    // A scaled size is of the picture as stored, before its turn upright.
    if (stored.isValid()) {
        const QSize upright = turned ? stored.transposed() : stored;
        // The scale is chosen so the upright picture fits `bounds`, then applied to the stored
        // size, because the scaled size is taken before the turn. A stored 4000 x 3000 picture
        // that turns to 3000 x 4000, in 240 x 135 bounds, gets scale min(0.08, 0.03375) = 0.03375.
        // It is decoded at 135 x 101 and comes out 101 x 135.
        const double scale = std::min(static_cast<double>(bounds.width()) / upright.width(),
                                      static_cast<double>(bounds.height()) / upright.height());
        reader.setScaledSize(QSize(std::max(1, static_cast<int>(std::lround(stored.width() * scale))),
                                   std::max(1, static_cast<int>(std::lround(stored.height() * scale)))));
    }
    QImage image = reader.read();
    if (image.isNull())
        return image;
    // `size` gets the upright full size, or the image's own size when the reader gave none. It is
    // left untouched when the read fails, so callers check the image first.
    const QSize upright = stored.isValid() ? (turned ? stored.transposed() : stored) : image.size();
    size = {upright.width(), upright.height()};
    // This covers reads that still exceed the bounds, such as when no stored size was known and so
    // no scaled size was set.
    if (image.width() > bounds.width() || image.height() > bounds.height())
        image = image.scaled(bounds, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace

// Must keep the same arithmetic as DrawStoryboard's layout. The rectangle is the thumbnail's area
// only, and the text lines lie under it within cellHeight. For a 1920 x 1080 canvas the thumbnail
// is 240 x 135 and a row is 179 high, so slide 5 of 10 (4 columns) lies at column 1, row 1: x = 24
// + 256 = 280, y = 24 + 195 = 219.
QRect StoryboardCell(std::size_t index, std::size_t count, QSize canvas)
{
    const int columns = Columns(count);
    const int thumbHeight = std::max(1, ThumbWidth * canvas.height() / std::max(1, canvas.width()));
    const int cellHeight = thumbHeight + 8 + TextLines * LineHeight;
    const int column = static_cast<int>(index) % columns, row = static_cast<int>(index) / columns;
    return {Margin + column * (ThumbWidth + Gap), Margin + row * (cellHeight + Gap), ThumbWidth, thumbHeight};
}

RectF ShownPart(const StoryboardSlide& slide, Size picture, QSize canvas)
{
    const Size frame{canvas.width(), canvas.height()};
    // PlacementOf gives the picture's scaled size and its offset in the frame. An offset below
    // zero is how far the picture overflows that edge.
    const Placement placed = PlacementOf(slide.fit, picture, frame, slide.focus);
    const double scaleX = static_cast<double>(placed.size.width) / picture.width;
    const double scaleY = static_cast<double>(placed.size.height) / picture.height;
    // Each frame edge is mapped back into picture pixels and clamped to the picture. A 4000 x 3000
    // picture covering 1920 x 1080 is scaled by 0.48 to 1920 x 1440; placed at y = -180, it shows
    // rows 375 to 2625, a 4000 x 2250 part. A letterboxed picture's positive offset clamps to the
    // whole picture.
    const double left = std::max(0.0, -placed.x / scaleX), top = std::max(0.0, -placed.y / scaleY);
    const double right = std::min<double>(picture.width, (frame.width - placed.x) / scaleX);
    const double bottom = std::min<double>(picture.height, (frame.height - placed.y) / scaleY);
    return {left, top, std::max(0.0, right - left), std::max(0.0, bottom - top)};
}

QImage DrawStoryboard(const std::vector<StoryboardSlide>& slides, QSize canvas, double length,
                      const StoryboardMusic& music)
{
    // Ten 16:9 slides make 4 columns and 3 rows, with rows rounded up. That gives a sheet 1056
    // wide with the strip starting at y = 24 + 3 x 195 + 16 = 625, and 625 + 180 + 20 + 24 = 849
    // high. With no slides there are no rows, and only the strip is drawn.
    const int columns = Columns(slides.size());
    const int thumbHeight = std::max(1, ThumbWidth * canvas.height() / std::max(1, canvas.width()));
    const int cellHeight = thumbHeight + 8 + TextLines * LineHeight;
    const int rows = static_cast<int>((slides.size() + static_cast<std::size_t>(columns) - 1) / static_cast<std::size_t>(columns));
    const int width = 2 * Margin + columns * ThumbWidth + (columns - 1) * Gap;
    const int stripTop = Margin + rows * (cellHeight + Gap) + Gap;
    const int height = stripTop + StripHeight + AxisHeight + Margin;
    QImage sheet(width, height, QImage::Format_RGB32);
    sheet.fill(Background);
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::Antialiasing, false);
    QFont font = painter.font();
    font.setPixelSize(13);
    painter.setFont(font);
    const QFontMetrics metrics(font);

    for (std::size_t i = 0; i < slides.size(); ++i) {
        const StoryboardSlide& slide = slides[i];
        const QRect cell = StoryboardCell(i, slides.size(), canvas);
        painter.fillRect(cell, Cell);
        Size own{};
        // Clips are not decoded. Clips and unreadable pictures get a label in place of a
        // thumbnail: 'clip' or '?'.
        const QImage thumb = slide.clip ? QImage() : Thumbnail(slide.path, cell.size(), own);
        if (thumb.isNull()) {
            painter.setPen(Quiet);
            painter.drawText(cell, Qt::AlignCenter, slide.clip ? QStringLiteral("clip") : QStringLiteral("?"));
        } else {
            // The thumbnail keeps its aspect ratio, so it is centred in a cell it may not fill,
            // such as a portrait picture's narrower one.
            const QRect placed(cell.x() + (cell.width() - thumb.width()) / 2, cell.y() + (cell.height() - thumb.height()) / 2,
                               thumb.width(), thumb.height());
            painter.drawImage(placed, thumb);
            // Picture pixels to the thumbnail's.
            const double sx = static_cast<double>(placed.width()) / own.width, sy = static_cast<double>(placed.height()) / own.height;
            const auto onThumb = [&](const RectF& r) {
                return QRectF(placed.x() + r.x * sx, placed.y() + r.y * sy, r.width * sx, r.height * sy);
            };
            const QRectF shown = onThumb(ShownPart(slide, own, canvas));
            QPainterPath outside;
            outside.addRect(QRectF(placed));
            QPainterPath inside;
            inside.addRect(shown);
            // The path difference is a frame-shaped region, so only what the show crops away is
            // darkened.
            painter.fillPath(outside.subtracted(inside), QColor(0, 0, 0, 150));
            painter.setPen(QPen(Crop, 2));
            // Inset by a pixel so the 2-pixel pen stays inside the shown part's edge.
            painter.drawRect(shown.adjusted(1, 1, -1, -1));
            if (slide.focus) {
                painter.setPen(QPen(Focus, 1, Qt::DashLine));
                // Clipped to the thumbnail, so a focus box reaching past the picture draws only
                // the part over it.
                painter.drawRect(onThumb(*slide.focus).intersected(QRectF(placed)).adjusted(0.5, 0.5, -0.5, -0.5));
            }
        }
        // Its number in the corner, its time and caption under it.
        const QString number = QString::number(i + 1);
        // The badge is as wide as the number plus 10 pixels, one line high, in the cell's top left
        // corner.
        const QRect badge(cell.x(), cell.y(), metrics.horizontalAdvance(number) + 10, LineHeight);
        painter.fillRect(badge, QColor(0, 0, 0, 180));
        painter.setPen(Text);
        painter.drawText(badge, Qt::AlignCenter, number);
        // cell.bottom() is the last row inside the thumbnail. The text therefore starts 4 pixels
        // below it, and its two lines fit the 8 + 36 pixels that cellHeight keeps for them.
        const int textTop = cell.bottom() + 5;
        // Reads like '0:12.5  3.0 s (in 1.0 s)' for a slide whose 1-second reveal starts at 12.5 s
        // and which is then whole for 3 s. The first slide has no reveal and no '(in ...)'.
        const QString time = Clock(slide.start) + QStringLiteral("  ") + QString::number(slide.hold, 'f', 1)
            + QStringLiteral(" s") + (slide.transition > 0 ? QStringLiteral(" (in %1 s)").arg(slide.transition, 0, 'f', 1) : QString());
        painter.drawText(QRect(cell.x(), textTop, ThumbWidth, LineHeight), Qt::AlignLeft | Qt::AlignVCenter, time);
        if (!slide.caption.empty()) {
            painter.setPen(Quiet);
            // simplified() folds line breaks and runs of spaces into single spaces so the caption
            // fits one line. It is then cut with an ellipsis at the thumbnail's width.
            const QString caption = metrics.elidedText(QString::fromStdString(slide.caption).simplified(), Qt::ElideRight, ThumbWidth);
            painter.drawText(QRect(cell.x(), textTop + LineHeight, ThumbWidth, LineHeight), Qt::AlignLeft | Qt::AlignVCenter, caption);
        }
    }

    // The timeline: the waveform, the music's marks and the cuts.
    const QRect strip(Margin, stripTop, width - 2 * Margin, StripHeight);
    painter.fillRect(strip, Cell);
    // A floor of a millisecond keeps xOf from dividing by zero for an empty show.
    const double seconds = std::max(length, 1e-3);
    // Maps 0 to the strip's left edge and `seconds` to its last column. Later times fall past the
    // strip, which is why the marks below skip those beyond `length`.
    const auto xOf = [&](double time) { return strip.x() + static_cast<int>(std::lround(time / seconds * (strip.width() - 1))); };
    const int middle = strip.y() + strip.height() / 2;
    if (!music.levels.empty() && music.levelStep > 0) {
        const float loudest = std::max(1e-6f, *std::max_element(music.levels.begin(), music.levels.end()));
        painter.setPen(Wave);
        for (int x = 0; x < strip.width(); ++x) {
            // Each pixel column covers its own slice of time and takes the loudest level bucket
            // touching it. b reaches one bucket past `to`'s, so slices narrower than a bucket
            // still find one. With levelStep 0.05 over 60 s on a 1008-pixel strip, column 0 spans
            // 0 to 0.0595 s and reads buckets 0 and 1.
            const double from = static_cast<double>(x) / strip.width() * seconds, to = static_cast<double>(x + 1) / strip.width() * seconds;
            const auto a = static_cast<std::size_t>(from / music.levelStep), b = static_cast<std::size_t>(to / music.levelStep) + 1;
            float level = 0;
            for (std::size_t k = a; k < std::min(b, music.levels.size()); ++k)
                level = std::max(level, music.levels[k]);
            // Levels scale against the loudest, which is floored so silence cannot divide by zero.
            // Each line reaches at most 78 pixels on each side of the middle, and silent columns
            // draw nothing.
            const int half = static_cast<int>(std::lround(level / loudest * (strip.height() / 2 - 12)));
            if (half > 0)
                painter.drawLine(strip.x() + x, middle - half, strip.x() + x, middle + half);
        }
    }
    // The reveals: a band as long as each, the slide's number over it.
    for (std::size_t i = 1; i < slides.size(); ++i) {
        const int from = xOf(slides[i].start), to = std::max(from + 2, xOf(slides[i].start + slides[i].transition));
        painter.fillRect(QRect(from, strip.y(), to - from, strip.height()), QColor(Cut.red(), Cut.green(), Cut.blue(), 90));
        painter.fillRect(QRect(from, strip.y(), 2, strip.height()), Cut);
    }
    painter.setPen(QColor(120, 120, 125));
    // Tick lengths tell the marks apart: beats are 6 pixels, downbeats 16, and phrases run from
    // the top down to 18 pixels above the bottom, clear of both ticks.
    for (const double beat : music.beats) {
        if (beat <= length)
            painter.drawLine(xOf(beat), strip.bottom() - 6, xOf(beat), strip.bottom());
    }
    painter.setPen(Text);
    for (const double downbeat : music.downbeats) {
        if (downbeat <= length)
            painter.drawLine(xOf(downbeat), strip.bottom() - 16, xOf(downbeat), strip.bottom());
    }
    painter.setPen(QPen(Phrase, 2));
    for (const double phrase : music.phrases) {
        if (phrase <= length)
            painter.drawLine(xOf(phrase), strip.y(), xOf(phrase), strip.bottom() - 18);
    }
    painter.setPen(Text);
    // These numbers match the grid's badges: the reveal of slide index i is labelled i + 1.
    for (std::size_t i = 1; i < slides.size(); ++i)
        painter.drawText(QPoint(xOf(slides[i].start) + 4, strip.y() + 14), QString::number(i + 1));
    // Seconds along the bottom, every 1, 5, 10, 30 or 60 of them, some 10 marks in all.
    double every = 1;
    // Takes the first step that gives at most 12 intervals, and otherwise stays at 60. A 90-second
    // show gets 10, with marks at 0, 10, ..., 90.
    for (const double step : {1.0, 5.0, 10.0, 30.0, 60.0}) {
        every = step;
        if (seconds / step <= 12)
            break;
    }
    painter.setPen(Quiet);
    // The small tolerance keeps the last mark when repeated additions land a hair past `seconds`.
    for (double t = 0; t <= seconds + 1e-9; t += every)
        painter.drawText(QPoint(xOf(t) + 2, strip.bottom() + 15), Clock(t));
    // Ends the painting before the image is returned.
    painter.end();
    return sheet;
}

void WriteShowStoryboard(const std::vector<Slide>& slides, const SlideshowOptions& options, const SlideTiming& timing,
                         const ShowBeats& beats, const std::vector<std::optional<RectF>>& focus)
{
    const FrameRate& fps = options.output.fps;
    // Converts frames to seconds by the rate's fraction: at 30000/1001, frame 300 is 300 x 1001 /
    // 30000 = 10.01 s.
    const auto at = [&fps](std::int64_t frame) {
        return static_cast<double>(frame) * static_cast<double>(fps.den) / static_cast<double>(fps.num);
    };
    std::vector<StoryboardSlide> shown;
    // Runs to timing.Pictures(), so `slides` and `focus` must each hold at least that many
    // entries.
    for (int i = 0; i < timing.Pictures(); ++i) {
        const Slide& slide = slides[static_cast<std::size_t>(i)];
        StoryboardSlide board;
        board.path = slide.path;
        board.clip = slide.clip;
        // The time from its hold's start to its outgoing reveal's start is how long it stays
        // whole.
        board.hold = at(timing.RevealStart(i) - timing.HoldStart(i));
        if (i > 0) {
            // Slide i's reveal begins where slide i - 1's hold ends, at that slide's reveal start,
            // and lasts until slide i's hold starts. The first slide keeps start and transition at
            // 0.
            board.start = at(timing.RevealStart(i - 1));
            board.transition = at(timing.HoldStart(i) - timing.RevealStart(i - 1));
        }
        board.caption = slide.caption;
        board.fit = slide.fit;
        board.focus = focus[static_cast<std::size_t>(i)];
        shown.push_back(std::move(board));
    }
    StoryboardMusic music;
    if (!options.sound.Empty()) {
        // The waveform always comes from the music's own analysis. Its beats are shown only when
        // the show was not cut on given beats and the analysis found a steady beat.
        const MusicBeats found = MusicBeatsOnce(options.sound, 0, options.bpm);
        music.levels = found.levels;
        music.levelStep = found.levelStep;
        if (beats.times.empty() && found.steady) {
            music.beats = found.times;
            music.downbeats = DownbeatTimes(found);
            music.phrases = PhraseTimes(found);
        }
    }
    // Beats the show was cut on replace found ones, and they are shown even with no music.
    if (!beats.times.empty()) {
        music.beats = beats.times;
        music.downbeats = beats.downbeats;
        music.phrases = beats.phrases;
    }
    // The show's length in seconds comes from its total frame count.
    WriteStoryboard(options.sheet, options.output.overwrite, shown, QSize(options.output.width, options.output.height),
                    at(timing.Frames()), music);
}

void WriteStoryboard(const std::string& path, bool overwrite, const std::vector<StoryboardSlide>& slides,
                     QSize canvas, double length, const StoryboardMusic& music)
{
    // The PNG is made whole in memory first, so a failed encoding throws before any file is
    // touched.
    const QImage sheet = DrawStoryboard(slides, canvas, length, music);
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !sheet.save(&buffer, "PNG"))
        throw RenderError("cannot make the storyboard's PNG");
    OutputFile file(path, overwrite, "--out '" + path + "'");
    file.Write(png.constData(), static_cast<std::size_t>(png.size()));
    file.Commit();
}

} // namespace varcanza::render
