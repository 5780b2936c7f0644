// The window's replica: its demonstration, the seven runs in turn, during
// which every control is off, as in the window.

import {$, slider, state} from './page_state.js';
import {reload, updateProgress} from './page_panes.js';
import {schedule, updatePlayButton} from './page_playing.js';
import {prepareGallery} from './page_gallery.js';

export function startDemonstration() {
    if (state.busy)
        return;
    state.clock = null;
    setBusy(true);
    state.demonstration = {run: 0, runs: state.catalogue.demonstration.length, next: false};
    beginDemonstrationRun(0);
    schedule();
}

export function beginDemonstrationRun(run) {
    state.demonstration.run = run;
    state.demonstration.next = false;
    state.total = state.player.recordDemonstrationRun(run);
    reload();
    slider.max = String(state.total);
    updateProgress();
    state.clock = {time: null, step: 0, speed: 1};
}

export function endDemonstration() {
    state.demonstration = null;
    setBusy(false);
    prepareGallery();
    $('start').focus();
}

// While the demonstration plays, input to the controls is ignored, as in the window.
export function setBusy(on) {
    state.busy = on;
    for (const control of controls())
        control.disabled = on;
    $('download').disabled = on || state.download !== null;
    document.querySelector('.window').setAttribute('aria-busy', String(on));
    // The show maker, once loaded, sets its own controls again.
    document.dispatchEvent(new CustomEvent('varcanza-busy', {detail: on}));
    if (!on)
        updatePlayButton();
}

// A download going on can be cancelled whatever else happens.
export function controls() {
    return Array.from(document.querySelectorAll(
        '.window button, .gallery button, .gallery input, .gallery select, .show button, .show input, .show select'))
        .filter((control) => control.id !== 'cancel' && control.id !== 'show-cancel');
}
