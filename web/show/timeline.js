// Where a show's holds and reveals fall, in frames, as varcanza-render
// slideshow places them: the seconds summed and each boundary rounded once to
// the nearest frame; a show cut on the music's beats starts every reveal on a
// beat (or on the first beat of a bar of four).

/**
 * Frame numbers: hold 0 starts at [0] = 0, reveal 0 at [1], hold 1 at [2],
 * ..., and the show ends at the last.
 * @param {number[]} holds   seconds, one per picture (at least one)
 * @param {number} transition seconds of each reveal
 * @param {number} fps
 * @returns {number[]}
 */
export function boundariesOf(holds, transition, fps) {
    const boundaries = [0];
    let seconds = 0;
    holds.forEach((hold, i) => {
        seconds += hold;
        boundaries.push(Math.round(seconds * fps));
        if (i + 1 < holds.length) {
            seconds += transition;
            boundaries.push(Math.round(seconds * fps));
        }
    });
    return boundaries;
}

/**
 * The boundaries of a show whose reveals start at `times.reveals` seconds and
 * which ends at `times.end`.
 * @param {{reveals: number[], end: number}} times
 */
export function boundariesAt(times, transition, fps) {
    const boundaries = [0];
    for (const start of times.reveals)
        boundaries.push(Math.round(start * fps), Math.round((start + transition) * fps));
    boundaries.push(Math.round(times.end * fps));
    return boundaries;
}

/** The steps frame `frame` of a reveal of `frames` frames shows, of `steps`, shaped by `ease` (share to share). */
export function stepsAt(frame, frames, steps, ease) {
    if (frames <= 0)
        return steps;
    const share = ease((frame + 0.5) / frames);
    return Math.min(Math.max(Math.floor(share * steps), 0), steps);
}

/** The holds stretched by one factor so that the show lasts `seconds`; null when the reveals alone fill it. */
export function fittedHolds(holds, transition, seconds) {
    const left = seconds - transition * (holds.length - 1);
    const total = holds.reduce((sum, hold) => sum + hold, 0);
    if (left <= 0 || holds.length === 0)
        return null;
    return holds.map((hold) => (total > 0 ? hold * left / total : left / holds.length));
}

// The music's beats, going on at their median interval before the first found
// (back to the show's start) and after the last.
function beatGrid(beats) {
    const intervals = beats.slice(1).map((beat, i) => beat - beats[i]).sort((a, b) => a - b);
    const period = intervals[Math.floor(intervals.length / 2)];
    const grid = [];
    for (let k = Math.floor(beats[0] / period + 1e-9); k > 0; k--)
        grid.push(beats[0] - k * period);
    const first = grid.length;
    grid.push(...beats);
    return {
        period,
        first,
        at: (k) => (k < grid.length ? grid[k] : grid[grid.length - 1] + (k - grid.length + 1) * period),
    };
}

/**
 * The show cut on `beats` (rising, at least two): each reveal starts on a
 * beat, every `unit` beats (1, or 4 for bars) counted from the first found; a
 * picture's turn is a whole number of units, as near as the beats allow to its
 * hold plus the transition (the first picture's, its hold alone), never shorter
 * than the transition. With `musicEnd`, the show ends with the music and each
 * reveal starts on the beat nearest where the stretched holds put it.
 * @returns {{reveals: number[], end: number}|null} null when the reveals do not fit before musicEnd
 */
export function onBeats(holds, transition, beats, unit, musicEnd = null) {
    const grid = beatGrid(beats);
    const phase = grid.first % unit;
    let plain = holds.slice();
    if (musicEnd !== null) {
        plain = fittedHolds(plain, transition, musicEnd);
        if (!plain)
            return null;
    }
    const wanted = plain.map((hold, i) => hold + (i > 0 ? transition : 0));
    const reveals = [];
    let at = -1;
    let cumulative = 0;
    const endOfTurn = (i) => {
        const from = at < 0 ? 0 : grid.at(at);
        const earliest = at < 0 ? 1e-6 : from + transition - 1e-9;
        let k = at < 0 ? phase : at + unit;
        while (grid.at(k) < earliest)
            k += unit;
        cumulative += wanted[i];
        const target = musicEnd !== null ? cumulative : from + wanted[i];
        const soonest = k;
        while (Math.abs(grid.at(k + unit) - target) < Math.abs(grid.at(k) - target))
            k += unit;
        while (musicEnd !== null && k > soonest && grid.at(k) + transition > musicEnd)
            k -= unit;
        return k;
    };
    for (let i = 0; i + 1 < holds.length; i++) {
        at = endOfTurn(i);
        reveals.push(grid.at(at));
    }
    if (musicEnd !== null) {
        if (reveals.length && reveals[reveals.length - 1] + transition > musicEnd)
            return null;
        return {reveals, end: musicEnd};
    }
    return {reveals, end: grid.at(endOfTurn(holds.length - 1))};
}
