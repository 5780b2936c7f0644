// A show's title and captions, laid out as varcanza-render slideshow lays
// them out: inside the frame's safe area (the frame less 5 % of its width and
// height on every side), the letters a share of the frame's short side (a
// caption's 5 %, a title's 9 %, in a semi-bold), wrapped at spaces and
// centred, on a translucent dark band; never cut. A text that needs more
// lines than its role has (a caption 3, a title 4), or has a word wider than
// a line, is drawn smaller, in steps of 5 %, down to half its size; only then
// is a word wider than a line broken inside. A text that does not fit even so
// is refused, as the command line refuses it. A line break of the text's is
// one of the layout's.

const SAFE_MARGIN = 0.05;
export const LETTERS = {caption: 0.05, title: 0.09};
export const MOST_LINES = {caption: 3, title: 4};
const SMALLEST_SHARE = 0.5;
const SHRINK_STEP = 0.95;
// Black at 140 of 255.
const BAND_COLOUR = 'rgb(0 0 0 / 54.9%)';
const BAND_PADDING_ACROSS = 0.5;
const BAND_PADDING_DOWN = 0.25;

/** The frame less a margin of 5 % of its width and height on every side. */
export function safeArea(width, height) {
    const across = Math.ceil(width * SAFE_MARGIN);
    const down = Math.ceil(height * SAFE_MARGIN);
    return {x: across, y: down, width: width - 2 * across, height: height - 2 * down};
}

function fontOf(size, role, family) {
    return `${role === 'title' ? '600 ' : ''}${size}px ${family}`;
}

// The text's words in lines at most `lineWidth` wide, broken at spaces (and
// inside a word too wide for a line when `anywhere`); `tooWide` when a word
// is wider than a line all the same.
function wrap(text, lineWidth, width, anywhere) {
    const lines = [];
    let tooWide = false;
    for (const paragraph of text.split('\n')) {
        let line = '';
        for (const word of paragraph.split(/ +/).filter(Boolean)) {
            const joined = line ? `${line} ${word}` : word;
            if (width(joined) <= lineWidth) {
                line = joined;
                continue;
            }
            if (line)
                lines.push(line);
            line = word;
            if (width(word) > lineWidth) {
                if (!anywhere) {
                    tooWide = true;
                    continue;
                }
                // Broken inside: as many of its characters as a line holds.
                const characters = [...word];
                line = '';
                for (const character of characters) {
                    if (line && width(line + character) > lineWidth) {
                        lines.push(line);
                        line = '';
                    }
                    line += character;
                }
            }
        }
        lines.push(line);
    }
    return {lines, tooWide};
}

/**
 * Lays out a title or a caption for a frame of `width` x `height`.
 * @param {string} text
 * @param {'caption'|'title'} role
 * @param {{measure: function(string, string): {width: number, height: number}, family?: string}} fonts
 *        measure(font, text): a line's width and height (ascent and descent) in that CSS font
 * @returns {{lines: string[], size: number, font: string, lineHeight: number, band: {x, y, width, height},
 *            padding: {across: number, down: number}}|null}  null for no words
 * @throws {Error} with `tooLong` set when the text cannot fit
 */
export function layOut(text, width, height, role, {measure, family = 'sans-serif'}) {
    const shown = text.trim().replace(/\r\n?/g, '\n');
    const safe = safeArea(width, height);
    if (!shown || safe.width <= 0 || safe.height <= 0)
        return null;
    const asked = LETTERS[role] * Math.min(width, height);
    const mostLines = MOST_LINES[role];
    const at = (size, anywhere) => {
        const pixels = Math.max(1, Math.round(size));
        const font = fontOf(pixels, role, family);
        const padding = {across: Math.ceil(BAND_PADDING_ACROSS * pixels), down: Math.ceil(BAND_PADDING_DOWN * pixels)};
        const lineWidth = safe.width - 2 * padding.across;
        const mostHeight = safe.height - 2 * padding.down;
        if (lineWidth < 1 || mostHeight < 1)
            return {fits: false};
        const lineHeight = measure(font, 'Hg').height;
        const {lines, tooWide} = wrap(shown, lineWidth, (line) => measure(font, line).width, anywhere);
        const fits = !tooWide && lines.length <= mostLines && lines.length * lineHeight <= mostHeight;
        return {fits, lines, size: pixels, font, lineHeight, padding};
    };
    let size = asked;
    let layout = at(size, false);
    while (!layout.fits && size * SHRINK_STEP >= asked * SMALLEST_SHARE) {
        size *= SHRINK_STEP;
        layout = at(size, false);
    }
    if (!layout.fits)
        layout = at(asked * SMALLEST_SHARE, true);
    if (!layout.fits) {
        const error = new Error(`"${shown}" does not fit a ${width} x ${height} frame in ${mostLines} lines, `
                                + 'even at half its size');
        error.tooLong = true;
        error.lines = mostLines;
        throw error;
    }
    const {lines, lineHeight, padding, font} = layout;
    const inked = Math.max(...lines.map((line) => measure(font, line).width));
    const bandWidth = Math.min(Math.ceil(inked + 2 * padding.across), safe.width);
    const bandHeight = Math.min(Math.ceil(lines.length * lineHeight + 2 * padding.down), safe.height);
    const x = safe.x + Math.floor((safe.width - bandWidth) / 2);
    const y = role === 'title' ? safe.y + Math.floor((safe.height - bandHeight) / 2)
        : safe.y + safe.height - bandHeight;
    return {lines, size: layout.size, font, lineHeight, padding, band: {x, y, width: bandWidth, height: bandHeight}};
}

/** A 2D context's measure for layOut(). */
export function measureWith(context) {
    return (font, text) => {
        context.font = font;
        const metrics = context.measureText(text);
        return {width: metrics.width, height: metrics.fontBoundingBoxAscent + metrics.fontBoundingBoxDescent};
    };
}

/**
 * Draws a laid-out text on `context` (a frame-sized canvas's): its band,
 * then its lines, centred, in white.
 */
export function draw(context, layout) {
    const {band, lines, lineHeight, padding, font} = layout;
    context.fillStyle = BAND_COLOUR;
    context.beginPath();
    context.roundRect(band.x, band.y, band.width, band.height, padding.down);
    context.fill();
    context.font = font;
    context.fillStyle = '#ffffff';
    context.textAlign = 'center';
    context.textBaseline = 'alphabetic';
    const ascent = context.measureText('Hg').fontBoundingBoxAscent;
    lines.forEach((line, i) =>
        context.fillText(line, band.x + band.width / 2, band.y + padding.down + i * lineHeight + ascent));
}
