'use strict';
// The page: the window's demonstration and the gallery, both played by the
// player compiled from effects/ (varcanza.js and varcanza.wasm). The player
// records a run's pixel steps and keeps the panes' pixels; this script loads
// pictures into it, paces the steps by the clock and draws what changed.

(() => {
    const W = 397;
    const H = 263;
    const PANE_BACKGROUND = '#efefef';
    const DEFAULT_PICTURES = ['02.jpg', '01.jpg'];
    const PANE_NAMES = ['Immagine superiore', 'Immagine inferiore'];
    const EFFECT_NOTES = [
        'Riga per riga dall\'alto, o colonna per colonna da sinistra.',
        'Prima una riga ogni tante (le passate), poi sempre più fitte, fino a ogni riga.',
        'In alto a sinistra, in alto a destra, in basso a sinistra, in basso a destra, alternando righe e colonne.',
        'Due bande che si chiudono sul centro.',
        'La metà sinistra verso il basso, poi la metà destra verso l\'alto.',
    ];
    // Which options each effect takes, by its number in the player.
    const EFFECT_OPTIONS = [
        {byRows: true},
        {byRows: true, passes: true},
        {},
        {fromSides: true},
        {},
    ];
    // With ?measure, each frame's own work is timed with performance.measure().
    const measuring = new URLSearchParams(location.search).has('measure');

    const $ = (id) => document.getElementById(id);
    const canvases = [$('picture1'), $('picture2')];
    const contexts = canvases.map((canvas) => canvas.getContext('2d', {alpha: false}));
    const scratch = document.createElement('canvas');
    scratch.width = W;
    scratch.height = H;
    const scratchContext = scratch.getContext('2d', {willReadFrequently: true});
    const controls = Array.from(document.querySelectorAll('.window button, .gallery button, .gallery input, .gallery select'));
    const slider = $('position');
    const number = new Intl.NumberFormat('it-IT');

    let player = null; // the WebAssembly module
    let stepsPerSecond = 0;
    let busy = true; // loading, or playing the demonstration: the controls are off
    let total = 0; // steps of the recorded run
    let shown = 0; // steps that the lower pane shows
    let clock = null; // while playing: {time, step, speed}; time is set on the first frame
    let demonstration = null; // while it plays: {run, runs, next}
    let frameRequest = 0;
    const images = [null, null]; // each pane's pixels as an ImageData, over the player's memory
    let imagesBuffer = null;

    function message(text) {
        $('message').textContent = text;
    }

    // The panes' pixels seen as image data, made again whenever the player's
    // memory has grown (which replaces its buffer).
    function paneImage(which) {
        const buffer = player.HEAPU8.buffer;
        if (buffer !== imagesBuffer) {
            imagesBuffer = buffer;
            images.fill(null);
        }
        if (!images[which]) {
            const bytes = new Uint8ClampedArray(buffer, player._vz_pixels(which), W * H * 4);
            images[which] = new ImageData(bytes, W, H);
        }
        return images[which];
    }

    // Draws the rectangles of the lower pane that changed since the last call.
    function drawChanged() {
        const at = player._vz_take_changed() >> 2;
        const heap = player.HEAP32;
        const count = heap[at];
        for (let i = 0; i < count; i++) {
            const r = at + 1 + 4 * i;
            contexts[1].putImageData(paneImage(1), 0, 0, heap[r], heap[r + 1], heap[r + 2], heap[r + 3]);
        }
    }

    // Both panes show their pictures as loaded: the start of a run.
    function reload() {
        player._vz_reload();
        shown = 0;
        contexts[0].putImageData(paneImage(0), 0, 0);
        drawChanged();
    }

    function showStep(step) {
        const before = shown;
        shown = player._vz_show(step);
        drawChanged();
        if (shown !== before || step === 0)
            updateProgress();
    }

    function updateProgress() {
        slider.value = String(shown);
        slider.setAttribute('aria-valuetext', `passo ${number.format(shown)} di ${number.format(total)}`);
        let text = `Passo ${number.format(shown)} di ${number.format(total)}`;
        if (demonstration)
            text = `Dimostrazione, effetto ${demonstration.run + 1} di ${demonstration.runs}: ` + text.toLowerCase();
        if (shown > 0) {
            const at = (player._vz_positions() >> 2) + 2 * (shown - 1);
            const x = player.HEAP32[at];
            const y = player.HEAP32[at + 1];
            const off = x < 0 || y < 0 || x >= W || y >= H;
            text += ` · ultimo punto x ${x}, y ${y}${off ? ' (fuori dal riquadro)' : ''}`;
        }
        $('progress').textContent = text;
    }

    // --- Pictures ---------------------------------------------------------

    // A picture is shown at its own size from the pane's top-left corner, cut
    // off at the right and bottom, on the panes' background.
    function setPicture(which, source, name) {
        scratchContext.fillStyle = PANE_BACKGROUND;
        scratchContext.fillRect(0, 0, W, H);
        scratchContext.drawImage(source, 0, 0);
        const pixels = scratchContext.getImageData(0, 0, W, H).data;
        player.HEAPU8.set(pixels, player._vz_pixels(2 + which));
        canvases[which].setAttribute('aria-label', `${PANE_NAMES[which]}: ${name}`);
        $(`file${which + 1}-name`).textContent = name;
    }

    async function decode(blob) {
        return createImageBitmap(blob);
    }

    async function loadDefaultPictures() {
        const bitmaps = await Promise.all(DEFAULT_PICTURES.map(async (name) => {
            const response = await fetch(name);
            if (!response.ok)
                throw new Error(`${name}: ${response.status} ${response.statusText}`);
            return decode(await response.blob());
        }));
        bitmaps.forEach((bitmap, which) => {
            setPicture(which, bitmap, DEFAULT_PICTURES[which]);
            bitmap.close();
        });
    }

    // A picture of the user's, read here in the page; nothing is sent anywhere.
    async function loadFile(which, file) {
        if (busy || !file)
            return;
        let bitmap;
        try {
            bitmap = await decode(file);
        } catch {
            message(`Non riesco a leggere «${file.name}» come immagine.`);
            return;
        }
        if (busy) {
            bitmap.close();
            return;
        }
        setPicture(which, bitmap, file.name);
        bitmap.close();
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
            const due = clock.step + Math.floor((now - clock.time) * stepsPerSecond * clock.speed / 1000);
            showStep(Math.min(due, total));
            if (shown >= total)
                runEnded();
        }
        if (measuring)
            performance.measure('varcanza-frame', {start});
        if (clock || (demonstration && demonstration.next))
            schedule();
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
        demonstration = {run: 0, runs: player._vz_demonstration_runs(), next: false};
        beginDemonstrationRun(0);
        schedule();
    }

    function beginDemonstrationRun(run) {
        demonstration.run = run;
        demonstration.next = false;
        total = player._vz_record_demonstration_run(run);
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
        for (const control of controls)
            control.disabled = on;
        document.querySelector('.window').setAttribute('aria-busy', String(on));
        if (!on)
            updateControls();
    }

    // --- The gallery ----------------------------------------------------------

    function choice() {
        const effect = Number($('effect').value);
        const passes = Math.trunc(Number($('passes').value));
        return {
            effect,
            passes: Number.isFinite(passes) ? Math.min(Math.max(passes, 1), 20) : 5,
            byRows: document.querySelector('input[name="by-rows"]:checked').value === '1',
            fromSides: document.querySelector('input[name="from-sides"]:checked').value === '1',
        };
    }

    // Records the chosen effect and shows its start on freshly loaded pictures.
    function prepareGallery() {
        clock = null;
        const c = choice();
        $('passes').value = String(c.passes);
        total = player._vz_record_effect(c.effect, c.passes, c.byRows ? 1 : 0, c.fromSides ? 1 : 0, W, H);
        if (total < 0) {
            total = 0;
            message('Questo effetto non si può preparare.');
        } else if (player._vz_overflowed()) {
            message('La scansione si ferma prima della fine: un contatore a 16 bit esce dai suoi limiti.');
        }
        reload();
        slider.max = String(total);
        updateProgress();
        updateControls();
    }

    function updateControls() {
        const options = EFFECT_OPTIONS[Number($('effect').value)];
        $('by-rows-choice').hidden = !options.byRows;
        $('passes-choice').hidden = !options.passes;
        $('from-sides-choice').hidden = !options.fromSides;
        $('effect-note').textContent = EFFECT_NOTES[Number($('effect').value)];
        updatePlayButton();
    }

    function updatePlayButton() {
        $('play').textContent = clock && !demonstration ? 'Pausa' : 'Riproduci';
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
        clock = {time: null, step: shown, speed: speed()};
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

    // --- Wiring ---------------------------------------------------------------

    $('start').addEventListener('click', startDemonstration);
    $('info').addEventListener('click', () => {
        if (!busy)
            $('info-dialog').showModal();
    });
    $('info-ok').addEventListener('click', () => $('info-dialog').close());

    $('effect').addEventListener('change', prepareGallery);
    $('passes').addEventListener('change', prepareGallery);
    for (const radio of document.querySelectorAll('input[type="radio"]'))
        radio.addEventListener('change', prepareGallery);
    $('speed').addEventListener('change', () => {
        if (clock && !demonstration)
            clock = {time: null, step: shown, speed: speed()};
    });
    $('play').addEventListener('click', playOrPause);
    $('step').addEventListener('click', () => seek(shown + 1));
    $('rewind').addEventListener('click', () => seek(0));
    slider.addEventListener('input', () => seek(Number(slider.value)));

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
            message(`Non riesco a caricare le immagini originali (${error.message}).`);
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

    setBusy(true);
    if (typeof Varcanza !== 'function') {
        message('La pagina non è riuscita a partire: manca varcanza.js.');
        return;
    }
    Varcanza().then(async (module) => {
        player = module;
        if (!player._vz_set_size(W, H))
            throw new Error('panes');
        stepsPerSecond = player._vz_paced_steps_per_second();
        await loadDefaultPictures();
        setBusy(false);
        prepareGallery();
        document.body.dataset.ready = 'true';
    }).catch((error) => {
        message(`La pagina non è riuscita a partire: ${error.message || error}`);
        console.error(error);
    });
})();
