'use strict';
// The page: the window's demonstration, the gallery and the show maker, all
// played by the player compiled from effects/ (varcanza.js and varcanza.wasm,
// through player.js). This script finds the page's language, loads its words
// (strings-it.js or strings-en.js), then loads the page's parts, modules beside it:
// page_state.js (what they share), page_panes.js (the panes and their
// pictures), page_playing.js (runs by the clock, the play controls),
// page_window.js (the window's demonstration), page_gallery.js (the effect
// and its controls), page_link.js (the settings in the address),
// page_downloads.js, page_show.js (the show maker, itself loaded when first
// used) and page_main.js, which wires and starts them.
// Opened from the disk, the page cannot load them, and says so.

(() => {
    const parameters = new URLSearchParams(location.search);
    const chosenLanguage = ['it', 'en'].includes(parameters.get('lang')) ? parameters.get('lang') : null;
    const language = chosenLanguage
        ?? ((navigator.languages?.[0] ?? navigator.language ?? '').toLowerCase().startsWith('it') ? 'it' : 'en');
    // Only the page's own language is loaded: strings-it.js or strings-en.js.
    const words = document.createElement('script');
    words.src = `strings-${language}.js`;
    words.addEventListener('load', () => start(parameters, chosenLanguage, language));
    document.head.append(words);
})();

// The page in its language, once its words have come.
function start(parameters, chosenLanguage, language) {
    const STRINGS = globalThis.VarcanzaStrings;
    const number = new Intl.NumberFormat(STRINGS[language].locale);

    // A phrase in the page's language, its {names} filled in; null when neither language has it.
    function phrase(key, values = {}) {
        const text = STRINGS[language][key];
        if (text === undefined)
            return null;
        return text.replace(/\{(\w+)\}/g, (_, name) => String(values[name]));
    }
    const t = (key, values) => phrase(key, values) ?? key;

    document.documentElement.lang = language;
    for (const element of document.querySelectorAll('[data-text]'))
        element.textContent = t(element.dataset.text);
    for (const code of ['it', 'en'])
        document.getElementById(`lang-${code}`).toggleAttribute('aria-current', code === language);

    globalThis.VarcanzaPageLanguage = {language, chosenLanguage, number, phrase, t};

    if (location.protocol === 'file:') {
        // Browsers load neither modules, WebAssembly nor pictures from the disk.
        for (const control of document.querySelectorAll('main button, main input, main select'))
            control.disabled = true;
        const note = document.getElementById('disk-note');
        note.textContent = t('disk');
        note.hidden = false;
        return;
    }
    import('./page_main.js').catch((error) => {
        document.getElementById('message').textContent = t('error.start', {error: error.message || error});
        console.error(error);
    });
}
