// The page's address: its settings, so that a link opens the page as it was
// set; pictures are never in it.

import {DEFAULT_EFFECT, parameters, $, softnessControl, state, message, t, phrase, chosenLanguage} from './page_state.js';
import {softness, showSoftness} from './page_gallery.js';

// The page's address holds its settings: effect, softness, speed, fit, format, size
// and, when chosen, the language; pictures are never in it.
export function settingsQuery(lang = chosenLanguage) {
    const query = new URLSearchParams();
    if (lang)
        query.set('lang', lang);
    query.set('effect', VarcanzaPlayer.text(state.effect));
    for (const id of ['softness', 'speed', 'easing', 'fit', 'format', 'size'])
        query.set(id, $(id).value);
    for (const control of document.querySelectorAll('[data-setting]'))
        query.set(control.dataset.setting, control.value);
    return query;
}

export function updateLink() {
    if (!state.effect)
        return;
    const query = settingsQuery();
    history.replaceState(null, '',
                         `${location.pathname}?${query.toString().replaceAll('%2C', ',').replaceAll('%3D', '=')}${location.hash}`);
    for (const code of ['it', 'en'])
        $(`lang-${code}`).href = `?${settingsQuery(code)}`;
}

// The settings the page was opened with; those it does not know keep their defaults.
export function restoreSettings() {
    for (const id of ['speed', 'easing', 'fit', 'format', 'size']) {
        const value = parameters.get(id);
        if (value !== null && [...$(id).options].some((option) => option.value === value && !option.disabled))
            $(id).value = value;
    }
    for (const control of document.querySelectorAll('[data-setting]')) {
        const value = parameters.get(control.dataset.setting);
        if (value === null)
            continue;
        if (control.tagName === 'SELECT') {
            if ([...control.options].some((option) => option.value === value && !option.disabled))
                control.value = value;
        } else if (value !== '' && Number.isFinite(Number(value))) {
            control.value = String(Math.min(Math.max(Number(value), Number(control.min)), Number(control.max)));
        }
    }
    const soft = Number(parameters.get('softness'));
    if (parameters.get('softness') !== null && Number.isFinite(soft))
        softnessControl.value = String(Math.min(Math.max(soft, 0), 1));
    showSoftness();
    state.player.setSoftness(softness());
    const text = parameters.get('effect');
    state.effect = text === null ? null : state.player.parse(text);
    const error = text !== null && !state.effect ? state.player.error() : null;
    state.effect ??= state.player.defaults(DEFAULT_EFFECT) ?? state.player.defaults(state.catalogue.effects[0].name);
    // The message names the effect shown instead.
    if (error !== null)
        message(t('error.link', {error, effect: phrase(`effect.${state.effect.name}`) ?? state.effect.name}));
}
