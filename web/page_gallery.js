// The gallery: the effect menu and option controls from the player's
// catalogue, the softness, and the run recorded for them.

import {W, H, $, slider, softnessControl, state, message, t, phrase} from './page_state.js';
import {drawChanged, reload, updateProgress} from './page_panes.js';
import {updatePlayButton} from './page_playing.js';
import {updateLink} from './page_link.js';

export function effectInfo(name) {
    return state.catalogue.effects.find((info) => info.name === name);
}

export function fillEasingMenu() {
    $('easing').replaceChildren(...state.catalogue.easings.map((name) => {
        const option = document.createElement('option');
        option.value = name;
        option.textContent = phrase(`easing.${name}`) ?? name;
        return option;
    }));
}

// The show maker's menus: its easings, and its effects (in turn, at
// random, or one of the catalogue's for every reveal).
export function fillShowMenus() {
    $('show-easing').replaceChildren(...$('easing').cloneNode(true).children);
    $('show-easing').value = state.catalogue.easings[0];
    $('show-effects').append(...state.catalogue.effects.map((info) => {
        const option = document.createElement('option');
        option.value = info.name;
        option.textContent = phrase(`effect.${info.name}`) ?? info.name;
        return option;
    }));
}

export function fillEffectMenu() {
    const menu = $('effect');
    menu.replaceChildren(...state.catalogue.effects.map((info) => {
        const option = document.createElement('option');
        option.value = info.name;
        option.textContent = phrase(`effect.${info.name}`) ?? info.name;
        return option;
    }));
}

// The option controls of the gallery's effect: a pair of choices for a
// switch, a number for a count (offered over its usual range).
export function buildOptionControls() {
    const info = effectInfo(state.effect.name);
    $('effect').value = state.effect.name;
    // The catalogue's help is a line of English in lower case: written here as a sentence.
    $('effect-note').textContent = phrase(`note.${info.name}`) ?? `${info.help[0].toUpperCase()}${info.help.slice(1)}.`;
    const box = $('effect-options');
    box.replaceChildren();
    for (const option of info.options) {
        const label = (name) => phrase(`option.${name}`) ?? name;
        if (option.kind === 'switch') {
            const group = document.createElement('div');
            group.className = 'row';
            group.setAttribute('role', 'radiogroup');
            group.setAttribute('aria-label', `${label(option.name)} / ${label(option.offName)}`);
            group.title = option.help;
            for (const [value, name] of [[1, option.name], [0, option.offName]]) {
                const choice = document.createElement('label');
                const radio = document.createElement('input');
                radio.type = 'radio';
                radio.name = `option-${option.name}`;
                radio.value = String(value);
                radio.dataset.option = option.name;
                radio.checked = state.effect.options[option.name] === value;
                radio.addEventListener('change', onOptionChanged);
                choice.append(radio, ` ${label(name)}`);
                group.append(choice);
            }
            box.append(group);
        } else {
            const row = document.createElement('label');
            row.className = 'row';
            row.title = option.help;
            const caption = document.createElement('span');
            caption.textContent = label(option.name);
            const input = document.createElement('input');
            input.type = 'number';
            input.className = 'count';
            input.inputMode = 'numeric';
            input.min = String(option.usualMin);
            input.max = String(option.usualMax);
            input.value = String(state.effect.options[option.name]);
            input.dataset.option = option.name;
            input.addEventListener('change', onOptionChanged);
            row.append(caption, input);
            box.append(row);
        }
    }
    for (const control of box.querySelectorAll('input'))
        control.disabled = state.busy;
}

// The gallery's softness, 0 to 1, as the control sets it.
export function softness() {
    const value = Number(softnessControl.value);
    return Number.isFinite(value) ? Math.min(Math.max(value, 0), 1) : 0;
}

export function showSoftness() {
    $('softness-value').textContent = `${Math.round(softness() * 100)}%`;
}

// A new softness redraws the step shown.
export function onSoftnessChanged() {
    showSoftness();
    state.player.setSoftness(softness());
    if (!state.demonstration) {
        state.player.show(state.shown);
        drawChanged();
    }
    updateLink();
}

export function onOptionChanged(event) {
    const control = event.target;
    const option = effectInfo(state.effect.name).options.find((o) => o.name === control.dataset.option);
    let value = Math.trunc(Number(control.value));
    if (!Number.isFinite(value))
        value = option.default;
    value = Math.min(Math.max(value, option.usualMin), option.usualMax);
    control.value = String(value);
    state.effect.options[option.name] = value;
    prepareGallery();
}

// Records the chosen effect and shows its start on freshly loaded pictures.
export function prepareGallery() {
    state.clock = null;
    state.total = state.player.record(state.effect, W, H);
    if (state.total < 0) {
        state.total = 0;
        message(t('error.effect', {error: state.player.error()}));
    } else if (state.player.overflowed()) {
        message(t('overflow'));
    }
    reload();
    slider.max = String(state.total);
    updateProgress();
    updatePlayButton();
    updateLink();
}
