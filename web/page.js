'use strict';
// The page: the window's demonstration and the gallery, both played by the
// player compiled from effects/ (varcanza.js and varcanza.wasm, through
// player.js). The player records a run's pixel steps and keeps the panes'
// pixels; this script loads pictures into it, paces the steps by the clock and
// draws what changed. The effect menu, its option controls and the easings
// come from the player's catalogue; the settings live in the page's address,
// so that a link opens the page as it was set. Downloads are made by
// download_worker.js.

(() => {
    const W = 397;
    const H = 263;
    const DEFAULT_PICTURES = ['02.jpg', '01.jpg'];
    const DEFAULT_EFFECT = 'curtain';
    const FPS = 30;
    // Sizes a download offers besides the upper picture's own.
    const SIZES = {pane: [W, H], '720p': [1280, 720], '1080p': [1920, 1080]};
    // A download's frames at most: as many pixels as 4096 x 4096, and 8192 on
    // a side; the player refuses more. A larger picture's own size is scaled down.
    const MAX_FRAME_PIXELS = 1 << 24;
    const MAX_FRAME_SIDE = 8192;
    const VIDEO_CODECS = {webm: 'vp09.00.40.08', mp4: 'avc1.640033'};
    // With ?measure, each frame's own work is timed with performance.measure().
    const parameters = new URLSearchParams(location.search);
    const measuring = parameters.has('measure');

    const $ = (id) => document.getElementById(id);
    const canvases = [$('picture1'), $('picture2')];
    const contexts = canvases.map((canvas) => canvas.getContext('2d', {alpha: false}));
    const scratch = document.createElement('canvas');
    scratch.width = W;
    scratch.height = H;
    const scratchContext = scratch.getContext('2d', {willReadFrequently: true});
    const slider = $('position');
    const softnessControl = $('softness');

    // --- Language -------------------------------------------------------------

    const STRINGS = globalThis.VarcanzaStrings;
    const chosenLanguage = ['it', 'en'].includes(parameters.get('lang')) ? parameters.get('lang') : null;
    const language = chosenLanguage
        ?? ((navigator.languages?.[0] ?? navigator.language ?? '').toLowerCase().startsWith('it') ? 'it' : 'en');
    const number = new Intl.NumberFormat(STRINGS[language].locale);

    // A phrase in the page's language, its {names} filled in; null when neither language has it.
    function phrase(key, values = {}) {
        const text = STRINGS[language][key];
        if (text === undefined)
            return null;
        return text.replace(/\{(\w+)\}/g, (_, name) => String(values[name]));
    }
    const t = (key, values) => phrase(key, values) ?? key;

    function translatePage() {
        document.documentElement.lang = language;
        for (const element of document.querySelectorAll('[data-text]'))
            element.textContent = t(element.dataset.text);
        for (const code of ['it', 'en'])
            $(`lang-${code}`).toggleAttribute('aria-current', code === language);
    }

    // --- State ----------------------------------------------------------------

    let player = null; // VarcanzaPlayer
    let catalogue = null;
    let effect = null; // {name, options}: the gallery's effect
    let busy = true; // loading, or playing the demonstration: the controls are off
    let total = 0; // steps of the recorded run
    let shown = 0; // steps that the lower pane shows
    let clock = null; // while playing: {time, step, speed}; time is set on the first frame
    let demonstration = null; // while it plays: {run, runs, next}
    let frameRequest = 0;
    let download = null; // while a file is made: {worker}
    const images = [null, null]; // each pane's pixels as an ImageData, over the player's memory
    let imagesBuffer = null;
    // Each pane's picture: {blob, bitmap, name, own}; own pictures are placed by the fit.
    const pictures = [null, null];

    function message(text) {
        $('message').textContent = text;
    }

    // A download going on can be cancelled whatever else happens.
    function controls() {
        return Array.from(document.querySelectorAll(
            '.window button, .gallery button, .gallery input, .gallery select, .show button, .show input, .show select'))
            .filter((control) => control.id !== 'cancel' && control.id !== 'show-cancel');
    }

    // The panes' pixels seen as image data, made again whenever the player's
    // memory has grown (which replaces its buffer).
    function paneImage(which) {
        const buffer = player.module.HEAPU8.buffer;
        if (buffer !== imagesBuffer) {
            imagesBuffer = buffer;
            images.fill(null);
        }
        if (!images[which])
            images[which] = new ImageData(player.paneBytes(which, W, H), W, H);
        return images[which];
    }

    // Draws the rectangles of the lower pane that changed since the last call.
    function drawChanged() {
        for (const [x, y, width, height] of player.takeChanged())
            contexts[1].putImageData(paneImage(1), 0, 0, x, y, width, height);
    }

    // Both panes show their pictures as loaded: the start of a run.
    function reload() {
        player.reload();
        shown = 0;
        contexts[0].putImageData(paneImage(0), 0, 0);
        drawChanged();
    }

    function showStep(step) {
        const before = shown;
        shown = player.show(step);
        drawChanged();
        if (shown !== before || step === 0)
            updateProgress();
    }

    function updateProgress() {
        const values = {shown: number.format(shown), total: number.format(total)};
        slider.value = String(shown);
        slider.setAttribute('aria-valuetext', t('progress.value', values));
        let text = demonstration
            ? t('progress.demonstration', {...values, run: demonstration.run + 1, runs: demonstration.runs})
            : t('progress', values);
        if (shown > 0) {
            const positions = player.positions(shown);
            const x = positions[2 * (shown - 1)];
            const y = positions[2 * (shown - 1) + 1];
            text += t('progress.last', {x, y}) + (x < 0 || y < 0 || x >= W || y >= H ? t('progress.off') : '');
        }
        $('progress').textContent = text;
    }

    // --- Pictures ---------------------------------------------------------

    // The window's own pictures show as in the window, at their own size from
    // the pane's top-left corner; one's own are placed by the chosen fit.
    function fitOf(which) {
        return pictures[which].own ? $('fit').value : 'none';
    }

    function placePicture(which) {
        const picture = pictures[which];
        VarcanzaPlacement.draw(scratchContext, picture.bitmap, fitOf(which));
        const pixels = scratchContext.getImageData(0, 0, W, H).data;
        player.module.HEAPU8.set(pixels, player.module._vz_pixels(2 + which));
        canvases[which].setAttribute('aria-label', `${t(which === 0 ? 'pane.upper' : 'pane.lower')}: ${picture.name}`);
        $(`file${which + 1}-name`).textContent = picture.name;
    }

    function setPicture(which, blob, bitmap, name, own) {
        pictures[which]?.bitmap.close();
        pictures[which] = {blob, bitmap, name, own};
        placePicture(which);
        if (which === 0)
            updateOwnSize();
    }

    async function loadDefaultPictures() {
        const blobs = await Promise.all(DEFAULT_PICTURES.map(async (name) => {
            const response = await fetch(name);
            if (!response.ok)
                throw new Error(`${name}: ${response.status} ${response.statusText}`);
            return response.blob();
        }));
        const bitmaps = await Promise.all(blobs.map((blob) => createImageBitmap(blob)));
        blobs.forEach((blob, which) => setPicture(which, blob, bitmaps[which], DEFAULT_PICTURES[which], false));
    }

    // A picture of the user's, read here in the page; nothing is sent anywhere.
    async function loadFile(which, file) {
        if (busy || !file)
            return;
        let bitmap;
        try {
            bitmap = await createImageBitmap(file);
        } catch {
            message(t('error.picture', {name: file.name}));
            return;
        }
        if (busy) {
            bitmap.close();
            return;
        }
        setPicture(which, file, bitmap, file.name, true);
        message('');
        prepareGallery();
    }

    // --- Playing ------------------------------------------------------------

    function schedule() {
        if (!frameRequest)
            frameRequest = requestAnimationFrame(onFrame);
    }

    // One display refresh: the steps due by now at the pace, then what changed.
    function onFrame(now) {
        frameRequest = 0;
        const start = performance.now();
        if (demonstration && demonstration.next) {
            if (demonstration.run + 1 < demonstration.runs)
                beginDemonstrationRun(demonstration.run + 1);
            else
                endDemonstration();
        } else if (clock) {
            if (clock.time === null)
                clock.time = now;
            showStep(Math.min(dueAt(now), total));
            if (shown >= total)
                runEnded();
        }
        if (measuring)
            performance.measure('varcanza-frame', {start});
        if (clock || (demonstration && demonstration.next))
            schedule();
    }

    // The steps due at `now` by the clock: at the pace times the speed, or
    // along the easing over the run's time at that pace.
    function dueAt(now) {
        const seconds = (now - clock.time) / 1000;
        if (!clock.easing)
            return clock.step + Math.floor(seconds * catalogue.stepsPerSecond * clock.speed);
        const t = clock.from + seconds * catalogue.stepsPerSecond * clock.speed / total;
        return t >= 1 ? total : Math.floor(player.ease(clock.easing, t) * total);
    }

    // A clock for the gallery that goes on from the step shown.
    function galleryClock() {
        const easing = $('easing').value;
        if (easing === 'linear' || total === 0)
            return {time: null, step: shown, speed: speed()};
        // The share of the run's time at which the easing reaches the step shown.
        let [low, high] = [0, 1];
        for (let i = 0; i < 40; i++) {
            const middle = (low + high) / 2;
            if (Math.floor(player.ease(easing, middle) * total) >= shown)
                high = middle;
            else
                low = middle;
        }
        return {time: null, speed: speed(), easing, from: shown === 0 ? 0 : high};
    }

    function runEnded() {
        clock = null;
        if (demonstration) {
            // The finished run shows for this frame; on the next, both pictures
            // are loaded again and the next run starts, or the demonstration ends.
            demonstration.next = true;
        } else {
            updatePlayButton();
        }
    }

    // --- The window's demonstration ------------------------------------------

    function startDemonstration() {
        if (busy)
            return;
        clock = null;
        setBusy(true);
        demonstration = {run: 0, runs: catalogue.demonstration.length, next: false};
        beginDemonstrationRun(0);
        schedule();
    }

    function beginDemonstrationRun(run) {
        demonstration.run = run;
        demonstration.next = false;
        total = player.recordDemonstrationRun(run);
        reload();
        slider.max = String(total);
        updateProgress();
        clock = {time: null, step: 0, speed: 1};
    }

    function endDemonstration() {
        demonstration = null;
        setBusy(false);
        prepareGallery();
        $('start').focus();
    }

    // While the demonstration plays, input to the controls is ignored, as in the window.
    function setBusy(on) {
        busy = on;
        for (const control of controls())
            control.disabled = on;
        $('download').disabled = on || download !== null;
        document.querySelector('.window').setAttribute('aria-busy', String(on));
        // The show maker, once loaded, sets its own controls again.
        document.dispatchEvent(new CustomEvent('varcanza-busy', {detail: on}));
        if (!on)
            updatePlayButton();
    }

    // --- The effect's controls, from the catalogue ------------------------------

    function effectInfo(name) {
        return catalogue.effects.find((info) => info.name === name);
    }

    function fillEasingMenu() {
        $('easing').replaceChildren(...catalogue.easings.map((name) => {
            const option = document.createElement('option');
            option.value = name;
            option.textContent = phrase(`easing.${name}`) ?? name;
            return option;
        }));
    }

    // The show maker's menus: its easings, and its effects (in turn, at
    // random, or one of the catalogue's for every reveal).
    function fillShowMenus() {
        $('show-easing').replaceChildren(...$('easing').cloneNode(true).children);
        $('show-effects').append(...catalogue.effects.map((info) => {
            const option = document.createElement('option');
            option.value = info.name;
            option.textContent = phrase(`effect.${info.name}`) ?? info.name;
            return option;
        }));
    }

    function fillEffectMenu() {
        const menu = $('effect');
        menu.replaceChildren(...catalogue.effects.map((info) => {
            const option = document.createElement('option');
            option.value = info.name;
            option.textContent = phrase(`effect.${info.name}`) ?? info.name;
            return option;
        }));
    }

    // The option controls of the gallery's effect: a pair of choices for a
    // switch, a number for a count (offered over its usual range).
    function buildOptionControls() {
        const info = effectInfo(effect.name);
        $('effect').value = effect.name;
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
                    radio.checked = effect.options[option.name] === value;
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
                input.value = String(effect.options[option.name]);
                input.dataset.option = option.name;
                input.addEventListener('change', onOptionChanged);
                row.append(caption, input);
                box.append(row);
            }
        }
        for (const control of box.querySelectorAll('input'))
            control.disabled = busy;
    }

    // The gallery's softness, 0 to 1, as the control sets it.
    function softness() {
        const value = Number(softnessControl.value);
        return Number.isFinite(value) ? Math.min(Math.max(value, 0), 1) : 0;
    }

    function showSoftness() {
        $('softness-value').textContent = `${Math.round(softness() * 100)}%`;
    }

    // A new softness redraws the step shown.
    function onSoftnessChanged() {
        showSoftness();
        player.setSoftness(softness());
        if (!demonstration) {
            player.show(shown);
            drawChanged();
        }
        updateLink();
    }

    function onOptionChanged(event) {
        const control = event.target;
        const option = effectInfo(effect.name).options.find((o) => o.name === control.dataset.option);
        let value = Math.trunc(Number(control.value));
        if (!Number.isFinite(value))
            value = option.default;
        value = Math.min(Math.max(value, option.usualMin), option.usualMax);
        control.value = String(value);
        effect.options[option.name] = value;
        prepareGallery();
    }

    // Records the chosen effect and shows its start on freshly loaded pictures.
    function prepareGallery() {
        clock = null;
        total = player.record(effect, W, H);
        if (total < 0) {
            total = 0;
            message(t('error.effect', {error: player.error()}));
        } else if (player.overflowed()) {
            message(t('overflow'));
        }
        reload();
        slider.max = String(total);
        updateProgress();
        updatePlayButton();
        updateLink();
    }

    function updatePlayButton() {
        $('play').textContent = t(clock && !demonstration ? 'pause' : 'play');
        if (!busy) {
            $('step').disabled = shown >= total;
            $('rewind').disabled = shown === 0;
        }
    }

    function speed() {
        return Number($('speed').value);
    }

    function playOrPause() {
        if (busy)
            return;
        if (clock) {
            pause();
            return;
        }
        if (shown >= total)
            showStep(0);
        clock = galleryClock();
        updatePlayButton();
        schedule();
    }

    function pause() {
        clock = null;
        updatePlayButton();
    }

    function seek(step) {
        if (busy)
            return;
        pause();
        showStep(step);
        updatePlayButton();
    }

    // --- The link -------------------------------------------------------------

    // The page's address holds its settings: effect, softness, speed, fit, format, size
    // and, when chosen, the language; pictures are never in it.
    function settingsQuery(lang = chosenLanguage) {
        const query = new URLSearchParams();
        if (lang)
            query.set('lang', lang);
        query.set('effect', VarcanzaPlayer.text(effect));
        for (const id of ['softness', 'speed', 'easing', 'fit', 'format', 'size'])
            query.set(id, $(id).value);
        for (const control of document.querySelectorAll('[data-setting]'))
            query.set(control.dataset.setting, control.value);
        return query;
    }

    function updateLink() {
        if (!effect)
            return;
        const query = settingsQuery();
        history.replaceState(null, '', `${location.pathname}?${query.toString().replaceAll('%2C', ',').replaceAll('%3D', '=')}`);
        for (const code of ['it', 'en'])
            $(`lang-${code}`).href = `?${settingsQuery(code)}`;
    }

    // The settings the page was opened with; those it does not know keep their defaults.
    function restoreSettings() {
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
        player.setSoftness(softness());
        const text = parameters.get('effect');
        effect = text === null ? null : player.parse(text);
        const error = text !== null && !effect ? player.error() : null;
        effect ??= player.defaults(DEFAULT_EFFECT) ?? player.defaults(catalogue.effects[0].name);
        // The message names the effect shown instead.
        if (error !== null)
            message(t('error.link', {error, effect: phrase(`effect.${effect.name}`) ?? effect.name}));
    }

    // --- Downloads --------------------------------------------------------------

    // Adds the formats this browser can make besides GIF: WebM and MP4 need
    // its video encoders (WebCodecs).
    async function offerFormats() {
        const menu = $('format');
        for (const option of [...menu.options]) {
            if (option.value === 'gif')
                continue;
            option.disabled = !(await videoEncodes(option.value));
        }
        if (!menu.querySelector('option[value="mp4"]') && await videoEncodes('mp4')) {
            const option = document.createElement('option');
            option.value = 'mp4';
            option.textContent = 'MP4';
            menu.append(option);
        }
    }

    async function videoEncodes(format) {
        if (typeof VideoEncoder === 'undefined')
            return false;
        try {
            const {supported} = await VideoEncoder.isConfigSupported(
                {codec: VIDEO_CODECS[format], width: 1920, height: 1080, bitrate: 8e6, framerate: FPS});
            return supported === true;
        } catch {
            return false;
        }
    }

    // The upper picture's own size, made to fit a download's limits.
    function ownSize() {
        const bitmap = pictures[0]?.bitmap;
        if (!bitmap)
            return [W, H];
        let [width, height] = [bitmap.width, bitmap.height];
        const scale = Math.min(1, MAX_FRAME_SIDE / Math.max(width, height),
                               Math.sqrt(MAX_FRAME_PIXELS / (width * height)));
        return [Math.max(1, Math.floor(width * scale)), Math.max(1, Math.floor(height * scale))];
    }

    function updateOwnSize() {
        const [width, height] = ownSize();
        const option = $('size').querySelector('option[value="own"]');
        option.textContent = t('size.own', {size: `${width} × ${height}`});
    }

    function downloadSize(format) {
        let [width, height] = $('size').value === 'own' ? ownSize() : SIZES[$('size').value] ?? SIZES.pane;
        // Video is stored as 4:2:0, in pairs of pixels.
        if (format !== 'gif') {
            width = Math.max(2, width - (width % 2));
            height = Math.max(2, height - (height % 2));
        }
        return [width, height];
    }

    function formatBytes(bytes) {
        return bytes < 1e6 ? `${number.format(Math.round(bytes / 1e3))} KB` : `${number.format(Math.round(bytes / 1e5) / 10)} MB`;
    }

    function startDownload() {
        if (download || busy)
            return;
        const format = $('format').value;
        const [width, height] = downloadSize(format);
        // At the pane's size the file shows what the panes show; at any other,
        // every picture is placed by the chosen fit.
        const atPane = $('size').value === 'pane';
        const job = {
            effect: VarcanzaPlayer.text(effect),
            format,
            width,
            height,
            fps: FPS,
            // The run lasts as long as it does in the pane at the chosen speed.
            seconds: total / (catalogue.stepsPerSecond * speed()),
            softness: softness(),
            easing: $('easing').value,
            codec: VIDEO_CODECS[format],
            // Lower, then upper.
            pictures: [1, 0].map((which) => ({
                blob: pictures[which].blob,
                fit: atPane ? fitOf(which) : $('fit').value,
            })),
        };
        const worker = new Worker('download_worker.js');
        download = {worker};
        $('download').disabled = true;
        $('cancel').hidden = false;
        const progress = $('download-progress');
        progress.hidden = false;
        progress.value = 0;
        $('download-status').textContent = t('download.loading');
        worker.onmessage = ({data}) => {
            if (data.frame !== undefined) {
                progress.value = data.frame / data.frames;
                $('download-status').textContent = t('download.making', {
                    frame: number.format(data.frame), frames: number.format(data.frames)});
            } else if (data.file) {
                const name = `varcanza-${effect.name}.${format}`;
                const blob = new Blob([data.file], {type: data.type});
                save(blob, name);
                endDownload(t('download.done', {name, size: formatBytes(blob.size)}));
            } else {
                endDownload(t('download.failed', {error: data.error}));
            }
        };
        worker.onerror = (event) => {
            event.preventDefault();
            endDownload(t('download.failed', {error: event.message}));
        };
        worker.postMessage(job);
    }

    function save(blob, name) {
        const url = URL.createObjectURL(blob);
        const link = document.createElement('a');
        link.href = url;
        link.download = name;
        document.body.append(link);
        link.click();
        link.remove();
        // The browser has taken the file by the time a minute has passed.
        setTimeout(() => URL.revokeObjectURL(url), 60_000);
    }

    function endDownload(status) {
        download?.worker.terminate();
        download = null;
        $('download').disabled = busy;
        $('cancel').hidden = true;
        $('download-progress').hidden = true;
        $('download-status').textContent = status;
    }

    // --- The show maker, loaded when first used -----------------------------

    let showMaker = null;

    // Loads the show maker's code (show/show.js) once; what the user did
    // before it came (files chosen, a folder dropped) is handed to it.
    function loadShowMaker() {
        showMaker ??= import('./show/show.js').then((module) => module.start({
            t, phrase, number, language, catalogue, player,
            busy: () => busy,
            updateLink,
        })).catch((error) => {
            showMaker = null;
            message(t('error.start', {error: error.message || error}));
            throw error;
        });
        return showMaker;
    }

    $('show').addEventListener('toggle', () => {
        if ($('show').open && player)
            loadShowMaker();
    });
    for (const id of ['show-pictures', 'show-music']) {
        $(id).addEventListener('change', async () => {
            const maker = await loadShowMaker();
            const files = [...$(id).files];
            $(id).value = '';
            if (id === 'show-pictures')
                maker.addFiles(files);
            else
                maker.addSongs(files);
        });
    }
    for (const control of document.querySelectorAll('[data-setting]'))
        control.addEventListener('change', () => updateLink());
    $('show-drop').addEventListener('dragover', (event) => {
        event.preventDefault();
        event.dataTransfer.dropEffect = busy ? 'none' : 'copy';
    });
    $('show-drop').addEventListener('drop', (event) => {
        event.preventDefault();
        if (busy || !player)
            return;
        // A drop's entries can only be had while it is handled.
        const items = [...event.dataTransfer.items].filter((item) => item.kind === 'file');
        const entries = items.map((item) => item.webkitGetAsEntry?.() ?? null);
        const files = items.map((item) => item.getAsFile());
        loadShowMaker().then((maker) => maker.addDropped(entries, files));
    });

    // --- Wiring ---------------------------------------------------------------

    $('start').addEventListener('click', startDemonstration);
    $('info').addEventListener('click', () => {
        if (!busy)
            $('info-dialog').showModal();
    });
    $('info-ok').addEventListener('click', () => $('info-dialog').close());

    $('effect').addEventListener('change', () => {
        effect = player.defaults($('effect').value);
        buildOptionControls();
        prepareGallery();
    });
    for (const id of ['speed', 'easing']) {
        $(id).addEventListener('change', () => {
            if (clock && !demonstration)
                clock = galleryClock();
            updateLink();
        });
    }
    $('fit').addEventListener('change', () => {
        if (pictures.some((picture) => picture?.own)) {
            pictures.forEach((picture, which) => placePicture(which));
            prepareGallery();
        } else {
            updateLink();
        }
    });
    softnessControl.addEventListener('input', onSoftnessChanged);
    $('format').addEventListener('change', updateLink);
    $('size').addEventListener('change', updateLink);
    $('play').addEventListener('click', playOrPause);
    $('step').addEventListener('click', () => seek(shown + 1));
    $('rewind').addEventListener('click', () => seek(0));
    slider.addEventListener('input', () => seek(Number(slider.value)));
    $('download').addEventListener('click', startDownload);
    $('cancel').addEventListener('click', () => endDownload(t('download.cancelled')));

    ['file1', 'file2'].forEach((id, which) => {
        const input = $(id);
        input.addEventListener('change', async () => {
            await loadFile(which, input.files[0]);
            input.value = '';
        });
    });
    $('original').addEventListener('click', async () => {
        if (busy)
            return;
        try {
            await loadDefaultPictures();
            message('');
        } catch (error) {
            message(t('error.originals', {error: error.message}));
        }
        if (!busy)
            prepareGallery();
    });

    canvases.forEach((canvas, which) => {
        canvas.addEventListener('dragover', (event) => {
            event.preventDefault();
            event.dataTransfer.dropEffect = busy ? 'none' : 'copy';
            if (!busy)
                canvas.classList.add('drop-target');
        });
        canvas.addEventListener('dragleave', () => canvas.classList.remove('drop-target'));
        canvas.addEventListener('drop', (event) => {
            event.preventDefault();
            canvas.classList.remove('drop-target');
            loadFile(which, event.dataTransfer.files[0]);
        });
    });
    // A file dropped beside the panes must not replace the page.
    window.addEventListener('dragover', (event) => event.preventDefault());
    window.addEventListener('drop', (event) => event.preventDefault());

    translatePage();
    setBusy(true);
    if (location.protocol === 'file:') {
        // Browsers load neither WebAssembly nor pictures from the disk.
        const note = $('disk-note');
        note.textContent = t('disk');
        note.hidden = false;
        return;
    }
    if (typeof Varcanza !== 'function') {
        message(t('error.missing'));
        return;
    }
    VarcanzaPlayer.load(Varcanza).then(async (loaded) => {
        player = loaded;
        catalogue = player.catalogue;
        if (!player.setSize(W, H))
            throw new Error('panes');
        fillEffectMenu();
        fillEasingMenu();
        fillShowMenus();
        await offerFormats();
        restoreSettings();
        buildOptionControls();
        await loadDefaultPictures();
        setBusy(false);
        prepareGallery();
        document.body.dataset.ready = 'true';
    }).catch((error) => {
        message(t('error.start', {error: error.message || error}));
        console.error(error);
    });
})();
