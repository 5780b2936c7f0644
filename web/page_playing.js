// Playing a run by the clock: the steps due at each display refresh, at the
// window's pace times the speed or along the easing; the play controls.

import {measuring, $, state, t} from './page_state.js';
import {showStep} from './page_panes.js';
import {beginDemonstrationRun, endDemonstration} from './page_window.js';

export function schedule() {
    if (!state.frameRequest)
        state.frameRequest = requestAnimationFrame(onFrame);
}

// One display refresh: the steps due by now at the pace, then what changed.
export function onFrame(now) {
    state.frameRequest = 0;
    const start = performance.now();
    if (state.demonstration && state.demonstration.next) {
        if (state.demonstration.run + 1 < state.demonstration.runs)
            beginDemonstrationRun(state.demonstration.run + 1);
        else
            endDemonstration();
    } else if (state.clock) {
        if (state.clock.time === null)
            state.clock.time = now;
        showStep(Math.min(dueAt(now), state.total));
        if (state.shown >= state.total)
            runEnded();
    }
    if (measuring)
        performance.measure('varcanza-frame', {start});
    if (state.clock || (state.demonstration && state.demonstration.next))
        schedule();
}

// The steps due at `now` by the clock: at the pace times the speed, or
// along the easing over the run's time at that pace.
export function dueAt(now) {
    const seconds = (now - state.clock.time) / 1000;
    if (!state.clock.easing)
        return state.clock.step + Math.floor(seconds * state.catalogue.stepsPerSecond * state.clock.speed);
    const t = state.clock.from + seconds * state.catalogue.stepsPerSecond * state.clock.speed / state.total;
    return state.player.stepsMade(state.clock.easing, t, state.total);
}

// A clock for the gallery that goes on from the step shown.
export function galleryClock() {
    const easing = $('easing').value;
    if (easing === 'linear' || state.total === 0)
        return {time: null, step: state.shown, speed: speed()};
    // The share of the run's time at which the easing reaches the step shown.
    let [low, high] = [0, 1];
    for (let i = 0; i < 40; i++) {
        const middle = (low + high) / 2;
        if (state.player.stepsMade(easing, middle, state.total) >= state.shown)
            high = middle;
        else
            low = middle;
    }
    return {time: null, speed: speed(), easing, from: state.shown === 0 ? 0 : high};
}

export function runEnded() {
    state.clock = null;
    if (state.demonstration) {
        // The finished run shows for this frame; on the next, both pictures
        // are loaded again and the next run starts, or the demonstration ends.
        state.demonstration.next = true;
    } else {
        updatePlayButton();
    }
}

export function updatePlayButton() {
    $('play').textContent = t(state.clock && !state.demonstration ? 'pause' : 'play');
    if (!state.busy) {
        $('step').disabled = state.shown >= state.total;
        $('rewind').disabled = state.shown === 0;
    }
}

export function speed() {
    return Number($('speed').value);
}

export function playOrPause() {
    if (state.busy)
        return;
    if (state.clock) {
        pause();
        return;
    }
    if (state.shown >= state.total)
        showStep(0);
    state.clock = galleryClock();
    updatePlayButton();
    schedule();
}

export function pause() {
    state.clock = null;
    updatePlayButton();
}

export function seek(step) {
    if (state.busy)
        return;
    pause();
    showStep(step);
    updatePlayButton();
}
