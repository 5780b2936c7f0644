// The show maker: many pictures in turn, a reveal between each two, with
// music, as varcanza-render slideshow makes them; previewed in the page and
// made into a file by show_worker.js. Loaded by page.js when first used.
// Its settings live in the page's address with the gallery's (data-setting);
// pictures, songs, the title and the captions never do.

import * as frames from './frames.js';
import {decodeSongs, findBeats, musicSeconds, OUTPUT_RATE, renderMusic} from './music.js';
import {droppedFiles, inOrderTaken, isPicture, readPicture} from './pictures.js';
import * as words from './words.js';
import * as keeping from './keep.js';

const SIZES = {'720p': [1280, 720], '1080p': [1920, 1080], vertical: [1080, 1920]};
// The preview's longest side, in canvas pixels.
const PREVIEW_SIDE = 480;
const VIDEO_CODECS = {webm: 'vp09.00.40.08', mp4: 'avc1.640033'};
// A GIF: shows this long at most, at most this wide and this many frames a second.
const GIF_MOST_SECONDS = 20;
const GIF_MOST_WIDTH = 640;
const GIF_MOST_FPS = 15;
const THUMB = 48;

const $ = (id) => document.getElementById(id);

let page = null; // what page.js hands over: t, phrase, number, catalogue, busy(), updateLink()
const pictures = []; // {name, file, bitmap, caption, problem}
let songs = []; // {name, file, buffer}
// Pictures a show opened or kept names but does not have yet: {name, caption, at}.
let missing = [];
// Whether the work is kept in the browser's storage as it is now.
let keptNow = true;
let keepTimer = 0;
let beats = null; // {key, found: {beats, bpm, steady}}
let preview = null; // {shape, size, n, playing: {time, from}|null, request}
let making = null; // {worker, started}
let rebuild = 0; // the preview's next preparation, once the controls are still
let audioCodec = 'opus';
let music = null; // {key, buffer}: the show's music as its file has it, once rendered
let listening = null; // the AudioContext the preview plays the music through

function t(key, values) {
    return page.t(key, values);
}

function numberOf(id) {
    const control = $(id);
    const value = Number(control.value);
    return Number.isFinite(value) ? Math.min(Math.max(value, Number(control.min)), Number(control.max)) : 0;
}

// --- Pictures ---------------------------------------------------------------

async function addFiles(files) {
    const chosen = files.filter(isPicture);
    const unreadable = files.filter((file) => !isPicture(file)).map((file) => file.name);
    if (chosen.length)
        $('show-pictures-status').textContent = t('show.reading', {count: page.number.format(chosen.length)});
    for (const file of await inOrderTaken(chosen)) {
        try {
            const bitmap = await readPicture(file);
            // A picture a show asked for goes to its place, with its caption.
            const wanted = missing.findIndex((slide) => slide.name === file.name);
            if (wanted >= 0) {
                const [slide] = missing.splice(wanted, 1);
                pictures.splice(Math.min(slide.at, pictures.length), 0, {name: file.name, file, bitmap, caption: slide.caption});
            } else {
                pictures.push({name: file.name, file, bitmap, caption: ''});
            }
        } catch {
            unreadable.push(file.name);
        }
    }
    showMissing();
    $('show-pictures-status').textContent = unreadable.length ? t('show.unreadable', {names: unreadable.join(', ')}) : '';
    listPictures();
    schedulePreview();
}

async function addDropped(entries, files) {
    await addFiles(await droppedFiles(entries, files));
}

function button(text, label, action) {
    const made = document.createElement('button');
    made.type = 'button';
    made.textContent = text;
    made.setAttribute('aria-label', label);
    made.addEventListener('click', action);
    return made;
}

function move(from, to) {
    if (to < 0 || to >= pictures.length)
        return;
    pictures.splice(to, 0, ...pictures.splice(from, 1));
    listPictures();
    schedulePreview();
    $('show-list').children[to]?.querySelector(`button[data-move="${to > from ? 'down' : 'up'}"]`)?.focus();
}

function listPictures() {
    const list = $('show-list');
    list.replaceChildren(...pictures.map((picture, i) => {
        const item = document.createElement('li');
        item.className = 'show-item';
        item.draggable = true;
        item.dataset.index = String(i);
        const thumb = document.createElement('canvas');
        const scale = THUMB / Math.max(picture.bitmap.width, picture.bitmap.height);
        thumb.width = Math.max(1, Math.round(picture.bitmap.width * scale));
        thumb.height = Math.max(1, Math.round(picture.bitmap.height * scale));
        thumb.getContext('2d').drawImage(picture.bitmap, 0, 0, thumb.width, thumb.height);
        thumb.setAttribute('aria-hidden', 'true');
        const name = document.createElement('span');
        name.className = 'show-name';
        name.textContent = picture.name;
        const caption = document.createElement('input');
        caption.type = 'text';
        caption.value = picture.caption;
        caption.setAttribute('aria-label', t('show.caption', {name: picture.name}));
        caption.placeholder = t('show.caption-placeholder');
        caption.addEventListener('change', () => {
            picture.caption = caption.value;
            schedulePreview();
        });
        const up = button(t('show.up'), t('show.move-up', {name: picture.name}), () => move(i, i - 1));
        up.dataset.move = 'up';
        up.disabled = i === 0;
        const down = button(t('show.down'), t('show.move-down', {name: picture.name}), () => move(i, i + 1));
        down.dataset.move = 'down';
        down.disabled = i === pictures.length - 1;
        const remove = button(t('show.remove'), t('show.remove-name', {name: picture.name}), () => {
            pictures.splice(i, 1)[0].bitmap.close();
            listPictures();
            schedulePreview();
        });
        const buttons = document.createElement('span');
        buttons.className = 'buttons';
        buttons.append(up, down, remove);
        // Why the caption cannot be drawn, next to it.
        const problem = document.createElement('span');
        problem.className = 'show-problem note message';
        problem.id = `show-caption-problem-${i}`;
        problem.setAttribute('role', 'status');
        problem.textContent = picture.problem ?? '';
        caption.setAttribute('aria-describedby', problem.id);
        item.append(thumb, name, caption, buttons, problem);
        // Dragged onto another picture, it takes that one's place.
        item.addEventListener('dragstart', (event) => {
            event.dataTransfer.setData('application/x-varcanza-picture', String(i));
            event.dataTransfer.effectAllowed = 'move';
        });
        item.addEventListener('dragover', (event) => {
            if (event.dataTransfer.types.includes('application/x-varcanza-picture'))
                event.preventDefault();
        });
        item.addEventListener('drop', (event) => {
            const from = event.dataTransfer.getData('application/x-varcanza-picture');
            if (from === '')
                return;
            event.preventDefault();
            event.stopPropagation();
            move(Number(from), i);
        });
        return item;
    }));
    setControls();
}

// --- Music ------------------------------------------------------------------

// Each song the browser can read joins the music; the others are named next
// to the songs' input.
async function addSongs(files) {
    const unreadable = [];
    for (const file of files) {
        try {
            const [buffer] = await decodeSongs([file]);
            if (!(buffer.duration > 0))
                throw new Error(file.name);
            songs.push({name: file.name, file, buffer});
        } catch {
            unreadable.push(file.name);
        }
    }
    $('show-music-status').textContent = unreadable.length
        ? t('show.unreadable-music', {names: unreadable.join(', ')}) : '';
    listSongs();
    keepSoon();
    await updateBeats();
}

function listSongs() {
    $('show-songs').replaceChildren(...songs.map((song) => {
        const item = document.createElement('li');
        item.textContent = `${song.name} (${clock(song.buffer.duration)})`;
        return item;
    }));
    $('show-music-clear').hidden = songs.length === 0;
}

// Finds the music's beats when the show is cut on them: once for the same songs and start.
async function updateBeats() {
    const sync = $('show-sync').value;
    if (sync === 'none' || songs.length === 0) {
        $('show-beats').textContent = '';
        schedulePreview();
        return;
    }
    const key = `${songs.map((song) => song.name).join('/')}@${numberOf('show-audio-start')}`;
    if (beats?.key !== key) {
        $('show-beats').textContent = t('show.beats.finding');
        const found = await findBeats(songs.map((song) => song.buffer), numberOf('show-audio-start'));
        beats = {key, found};
    }
    const {found} = beats;
    $('show-beats').textContent = found.beats.length >= 2
        ? t('show.beats.found', {count: page.number.format(found.beats.length), bpm: page.number.format(Math.round(found.bpm))})
        : t('show.beats.none');
    schedulePreview();
}

// --- Settings, overlays -------------------------------------------------------

// The reveals' effects: the demonstration's runs in turn or one effect, as
// text; or, at random, drawn by the show engine from seed 0, as
// varcanza-render slideshow --effects random draws them (the same show each time).
function revealSettings() {
    const choice = $('show-effects').value;
    if (choice === 'random')
        return {effects: [], randomSeed: 0};
    if (choice === 'turn')
        return {effects: page.catalogue.demonstration.map((run) => globalThis.VarcanzaPlayer.text(run))};
    return {effects: [globalThis.VarcanzaPlayer.text(page.player.defaults(choice))]};
}

/** The show's settings for frames of `width` x `height` at `fps`. */
function settingsFor(width, height, fps) {
    const sync = $('show-sync').value;
    const found = sync !== 'none' && songs.length && beats ? beats.found : null;
    return {
        width, height, fps,
        hold: numberOf('show-hold'),
        transition: numberOf('show-transition'),
        ...revealSettings(),
        easing: $('show-easing').value,
        softness: numberOf('show-softness'),
        motion: $('show-motion').value,
        fit: $('show-fit').value,
        ...(found && found.beats.length >= 2 ? {beats: found.beats, unit: sync === 'bars' ? 4 : 1} : {}),
    };
}

// The title over the first picture and each caption over its own, laid out
// by the command line's rules (words.js) in the page's font at the frame's
// size: RGBA, transparent around the band. A text that cannot fit is left
// out, and said so next to its input.
function overlaysFor(width, height) {
    const overlays = [];
    const family = getComputedStyle(document.documentElement).fontFamily;
    const measure = words.measureWith(new OffscreenCanvas(1, 1).getContext('2d'));
    const lay = (picture, text, role) => {
        const layout = words.layOut(text, width, height, role, {measure, family});
        if (!layout)
            return;
        const canvas = new OffscreenCanvas(width, height);
        const context = canvas.getContext('2d');
        words.draw(context, layout);
        overlays.push({picture, image: context.getImageData(0, 0, width, height)});
    };
    const tooLong = (error) => {
        if (!error.tooLong)
            throw error;
        return t('show.too-long', {lines: page.number.format(error.lines)});
    };
    let titleProblem = '';
    const title = $('show-title-text').value;
    if (title.trim() && pictures.length) {
        try {
            lay(0, title, 'title');
        } catch (error) {
            titleProblem = tooLong(error);
        }
    }
    $('show-title-status').textContent = titleProblem;
    pictures.forEach((picture, i) => {
        picture.problem = '';
        try {
            lay(i, picture.caption, 'caption');
        } catch (error) {
            picture.problem = tooLong(error);
        }
        const shown = $(`show-caption-problem-${i}`);
        if (shown && shown.textContent !== picture.problem)
            shown.textContent = picture.problem;
    });
    return overlays;
}

function outputSize() {
    return SIZES[$('show-size').value] ?? SIZES['720p'];
}

// --- Preview ------------------------------------------------------------------

function clock(seconds) {
    const whole = Math.max(0, Math.floor(seconds));
    return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, '0')}`;
}

// --- The show's document: kept, saved and opened -------------------------------

const DOCUMENT_VERSION = 1;

/** The show as a document (see docs/web.md); files are named, never held. */
function documentOf() {
    const number = (id) => numberOf(id);
    return {
        version: DOCUMENT_VERSION,
        output: {
            size: $('show-size').value, fps: Number($('show-fps').value), format: $('show-format').value,
            fit: $('show-fit').value, softness: number('show-softness'), motion: $('show-motion').value,
            easing: $('show-easing').value,
        },
        slides: [...pictures.map((picture) => ({source: picture.name, caption: picture.caption})),
                 ...missing.map((slide) => ({source: slide.name, caption: slide.caption, at: slide.at}))]
            .map(({source, caption, at}) => ({source, hold: null, effect: null, caption: caption || null, focus: null,
                                              voice: null, ...(at === undefined ? {} : {at})}))
            .sort((a, b) => (a.at ?? Infinity) - (b.at ?? Infinity))
            .map(({at, ...slide}) => slide),
        words: {title: $('show-title-text').value || null, subtitles: null},
        sound: {songs: songs.map((song) => song.name), voices: [], start: number('show-audio-start'),
                fadeIn: number('show-fade-in'), fadeOut: number('show-fade-out')},
        timing: {sync: $('show-sync').value, hold: number('show-hold'), transition: number('show-transition'),
                 effects: $('show-effects').value},
    };
}

// Sets a control from a document's value, when the control takes it.
function setControl(id, value) {
    const control = $(id);
    if (value === undefined || value === null)
        return;
    if (control.tagName === 'SELECT') {
        if ([...control.options].some((option) => option.value === String(value) && !option.disabled))
            control.value = String(value);
    } else if (control.type === 'text') {
        control.value = String(value);
    } else if (Number.isFinite(Number(value))) {
        control.value = String(Math.min(Math.max(Number(value), Number(control.min)), Number(control.max)));
    }
}

/**
 * Opens a show's document with the files at hand (name: Blob): its settings,
 * its pictures and songs re-attached by name; those not at hand are named.
 */
async function openDocument(document, files, {settings = true} = {}) {
    if (document?.version !== DOCUMENT_VERSION || !Array.isArray(document.slides))
        throw new Error(t('show.not-a-show'));
    const {output = {}, words: text = {}, sound = {}, timing = {}} = document;
    setControl('show-title-text', text.title ?? '');
    // The kept show's settings are the address's already, which a link may have changed.
    if (settings) {
        for (const [id, value] of [['show-size', output.size], ['show-fps', output.fps], ['show-format', output.format],
                                   ['show-fit', output.fit], ['show-softness', output.softness],
                                   ['show-motion', output.motion], ['show-easing', output.easing],
                                   ['show-audio-start', sound.start],
                                   ['show-fade-in', sound.fadeIn], ['show-fade-out', sound.fadeOut],
                                   ['show-sync', timing.sync], ['show-hold', timing.hold],
                                   ['show-transition', timing.transition], ['show-effects', timing.effects]])
            setControl(id, value);
    }
    for (const picture of pictures.splice(0))
        picture.bitmap.close();
    missing = [];
    const unreadable = [];
    for (const [at, slide] of document.slides.entries()) {
        const name = String(slide.source ?? '');
        const caption = typeof slide.caption === 'string' ? slide.caption : '';
        const blob = files.get(name);
        if (!blob) {
            missing.push({name, caption, at});
            continue;
        }
        const file = blob instanceof File ? blob : new File([blob], name, {type: blob.type});
        try {
            pictures.push({name, file, bitmap: await readPicture(file), caption});
        } catch {
            unreadable.push(name);
        }
    }
    songs = [];
    beats = null;
    const songFiles = [];
    for (const name of Array.isArray(sound.songs) ? sound.songs.map(String) : []) {
        const blob = files.get(name);
        if (blob)
            songFiles.push(blob instanceof File ? blob : new File([blob], name, {type: blob.type}));
        else
            missing.push({name, song: true});
    }
    $('show-pictures-status').textContent = unreadable.length ? t('show.unreadable', {names: unreadable.join(', ')}) : '';
    showMissing();
    listPictures();
    await addSongs(songFiles);
    page.updateLink();
    schedulePreview();
}

// Names what an opened show still needs, next to the Open button.
function showMissing() {
    $('show-open-status').textContent = missing.length
        ? t('show.missing', {names: missing.map((slide) => slide.name).join(', ')}) : '';
}

// Keeps the work in the browser's storage soon after each change.
function keepSoon() {
    keptNow = false;
    $('show').dataset.kept = 'false';
    clearTimeout(keepTimer);
    keepTimer = setTimeout(async () => {
        const files = new Map([...pictures, ...songs].map((item) => [item.name, item.file]));
        try {
            await keeping.keep(documentOf(), files);
            keptNow = true;
            $('show').dataset.kept = 'true';
        } catch (error) {
            // Not kept (storage refused or full): leaving the page warns.
            console.warn('the show could not be kept:', error);
        }
    }, 300);
}

function saveShow() {
    const text = JSON.stringify(documentOf(), null, 2);
    save(new Blob([text], {type: 'application/json'}), 'varcanza-show.json');
}

async function openShow(chosen) {
    const shows = chosen.filter((file) => file.name.toLowerCase().endsWith('.json'));
    if (shows.length !== 1) {
        $('show-open-status').textContent = t('show.open-one');
        return;
    }
    // The files chosen with it, else those kept in the browser, by name.
    const stored = await keeping.kept().catch(() => null);
    const files = new Map(stored?.files ?? []);
    for (const item of [...pictures, ...songs])
        files.set(item.name, item.file);
    for (const file of chosen)
        files.set(file.name, file);
    try {
        await openDocument(JSON.parse(await shows[0].text()), files);
    } catch (error) {
        $('show-open-status').textContent = t('show.open-failed', {name: shows[0].name, error: error.message});
    }
}

function schedulePreview() {
    keepSoon();
    // Until it is prepared again, the preview shows what it shows: its
    // pictures may be gone.
    stopPlaying();
    if (preview)
        preview.stale = true;
    clearTimeout(rebuild);
    rebuild = setTimeout(() => preparePreview().catch(showError), 150);
    setControls();
    page.updateLink();
}

function showError(error) {
    $('show-preview-status').textContent = t('download.failed', {error: error.message ?? error});
    console.error(error);
}

async function preparePreview() {
    stopPlaying();
    const canvas = $('show-preview');
    const [width, height] = outputSize();
    const scale = PREVIEW_SIDE / Math.max(width, height);
    const size = [Math.round(width * scale), Math.round(height * scale)];
    [canvas.width, canvas.height] = size;
    if (pictures.length === 0) {
        preview = null;
        canvas.getContext('2d').clearRect(0, 0, size[0], size[1]);
        canvas.setAttribute('aria-label', t('show.preview'));
        updateTime();
        return;
    }
    const fps = Number($('show-fps').value);
    const at = preview ? preview.n / preview.fps : 0;
    const shape = await frames.prepare(settingsFor(size[0], size[1], fps), pictures.map((p) => p.bitmap),
                                       overlaysFor(size[0], size[1]));
    preview = {shape, fps, n: Math.min(Math.round(at * fps), shape.frames - 1), playing: null, request: 0};
    $('show-position').max = String(shape.frames - 1);
    canvas.setAttribute('aria-label', `${t('show.preview')}: ${pictures.map((picture) => picture.name).join(', ')}`);
    drawPreview(preview.n);
}

function drawPreview(n) {
    if (preview.stale)
        return;
    preview.n = n;
    $('show-preview').getContext('2d').putImageData(frames.frame(n), 0, 0);
    $('show-position').value = String(n);
    updateTime();
}

function updateTime() {
    const total = preview ? preview.shape.seconds : 0;
    const now = preview ? preview.n / preview.fps : 0;
    $('show-time').textContent = `${clock(now)} / ${clock(total)}`;
    $('show-position').setAttribute('aria-valuetext', clock(now));
}

function onFrame(now) {
    if (!preview?.playing)
        return;
    preview.request = 0;
    preview.playing.time ??= now;
    const n = preview.playing.from + Math.floor((now - preview.playing.time) * preview.fps / 1000);
    if (n >= preview.shape.frames) {
        drawPreview(preview.shape.frames - 1);
        stopPlaying();
        return;
    }
    if (n !== preview.n)
        drawPreview(n);
    preview.request = requestAnimationFrame(onFrame);
}

// The show's music as its file will have it: the songs in turn from the
// start, faded, over `seconds`; null without songs.
async function showMusic(seconds) {
    if (songs.length === 0)
        return null;
    const buffers = songs.map((song) => song.buffer);
    const start = numberOf('show-audio-start');
    const options = {
        start, fadeIn: numberOf('show-fade-in'), fadeOut: numberOf('show-fade-out'),
        seconds: Math.min(seconds, musicSeconds(buffers, start)), rate: OUTPUT_RATE, channels: 2,
    };
    const key = JSON.stringify([songs.map((song) => song.name), options]);
    if (music?.key !== key)
        music = {key, buffer: await renderMusic(buffers, options)};
    return music.buffer;
}

// Plays the preview from the frame shown, with its music.
async function play() {
    if (!preview)
        return;
    if (preview.playing) {
        stopPlaying();
        return;
    }
    if (preview.stale)
        return;
    const from = preview.n >= preview.shape.frames - 1 ? 0 : preview.n;
    const playing = {time: null, from, source: null};
    preview.playing = playing;
    $('show-play').textContent = t('pause');
    // Made during the click, as browsers ask of a page that plays sound.
    listening ??= new AudioContext();
    listening.resume();
    const sound = await showMusic(preview.shape.seconds).catch(() => null);
    if (preview?.playing !== playing)
        return;
    if (sound && from / preview.fps < sound.duration) {
        playing.source = listening.createBufferSource();
        playing.source.buffer = sound;
        playing.source.connect(listening.destination);
        playing.source.start(0, from / preview.fps);
    }
    preview.request = requestAnimationFrame(onFrame);
}

function stopPlaying() {
    if (preview?.request)
        cancelAnimationFrame(preview.request);
    preview?.playing?.source?.stop();
    if (preview)
        preview.playing = null;
    $('show-play').textContent = t('play');
}

// --- The file -------------------------------------------------------------------

async function audioEncodes(codec) {
    if (typeof AudioEncoder === 'undefined')
        return false;
    try {
        const {supported} = await AudioEncoder.isConfigSupported(
            {codec, sampleRate: OUTPUT_RATE, numberOfChannels: 2, bitrate: 128000});
        return supported === true;
    } catch {
        return false;
    }
}

// The page offers WebM where the browser encodes VP9 and MP4 where it
// encodes H.264 (page_downloads.js); the sound is AAC where the browser
// encodes it, else Opus.
async function chooseAudioCodec() {
    audioCodec = (await audioEncodes('mp4a.40.2')) ? 'aac' : 'opus';
}

function formatBytes(bytes) {
    const number = page.number;
    return bytes < 1e6 ? `${number.format(Math.round(bytes / 1e3))} KB` : `${number.format(Math.round(bytes / 1e5) / 10)} MB`;
}

function save(blob, name) {
    const url = URL.createObjectURL(blob);
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60_000);
}

async function startDownload() {
    if (making || page.busy())
        return;
    if (pictures.length === 0) {
        $('show-status').textContent = t('show.empty');
        return;
    }
    const format = $('show-format').value;
    let [width, height] = outputSize();
    let fps = Number($('show-fps').value);
    if (format === 'gif') {
        const scale = Math.min(1, GIF_MOST_WIDTH / width);
        [width, height] = [Math.round(width * scale), Math.round(height * scale)];
        fps = Math.min(fps, GIF_MOST_FPS);
    }
    // The preview, made now if a change is still waiting, gives the show's length.
    clearTimeout(rebuild);
    await preparePreview();
    const settings = settingsFor(width, height, fps);
    if (format === 'gif' && preview.shape.seconds > GIF_MOST_SECONDS) {
        $('show-status').textContent = t('show.gif-long', {seconds: GIF_MOST_SECONDS});
        return;
    }
    making = {worker: null, started: performance.now()};
    setControls();
    $('show-cancel').hidden = false;
    const progress = $('show-progress');
    progress.hidden = false;
    progress.value = 0;
    $('show-status').textContent = t('download.loading');
    try {
        const bitmaps = await Promise.all(pictures.map((picture) => createImageBitmap(picture.bitmap)));
        const overlays = overlaysFor(width, height);
        let audio = null;
        const sound = format === 'gif' ? null : await showMusic(preview.shape.seconds);
        if (sound) {
            // Copies: the planes go to the worker, the music stays for the preview.
            audio = {sampleRate: OUTPUT_RATE, planes: [sound.getChannelData(0).slice(), sound.getChannelData(1).slice()]};
        }
        if (!making)
            return;
        const worker = new Worker(new URL('./show_worker.js', import.meta.url));
        making.worker = worker;
        worker.onmessage = ({data}) => {
            if (data.frame !== undefined) {
                progress.value = data.frames ? data.frame / data.frames : 0;
                if (data.frame === 0)
                    making.started = performance.now();
                const spent = (performance.now() - making.started) / 1000;
                const left = data.frame > 0 ? spent * (data.frames - data.frame) / data.frame : NaN;
                $('show-status').textContent = t('show.making', {
                    frame: page.number.format(data.frame), frames: page.number.format(data.frames),
                    left: Number.isFinite(left) ? clock(Math.ceil(left)) : '…'});
            } else if (data.file) {
                const name = `varcanza-show.${format}`;
                const blob = new Blob([data.file], {type: data.type});
                save(blob, name);
                endDownload(t('download.done', {name, size: formatBytes(blob.size)}));
                offerShare(new File([blob], name, {type: data.type}));
            } else {
                endDownload(t('download.failed', {error: data.error}));
            }
        };
        worker.onerror = (event) => {
            event.preventDefault();
            endDownload(t('download.failed', {error: event.message}));
        };
        const transfers = [...bitmaps, ...overlays.map((o) => o.image.data.buffer), ...(audio ? audio.planes.map((p) => p.buffer) : [])];
        worker.postMessage({
            settings, pictures: bitmaps, overlays, format, audio, audioCodec, videoCodec: VIDEO_CODECS[format],
        }, transfers);
    } catch (error) {
        endDownload(t('download.failed', {error: error.message ?? error}));
    }
}

// The file just made, to share where the browser shares files (Web Share).
let shared = null;

function offerShare(file) {
    shared = navigator.canShare?.({files: [file]}) ? file : null;
    $('show-share').hidden = shared === null;
}

async function share() {
    if (!shared)
        return;
    try {
        await navigator.share({files: [shared], title: 'Varcanza'});
    } catch (error) {
        // Closed without sharing: nothing to say.
        if (error.name !== 'AbortError')
            $('show-status').textContent = t('show.share-failed', {error: error.message});
    }
}

function endDownload(status) {
    $('show-share').hidden = true;
    making?.worker?.terminate();
    making = null;
    $('show-cancel').hidden = true;
    $('show-progress').hidden = true;
    $('show-status').textContent = status;
    setControls();
}

// The show maker's own controls: the download needs pictures and no file being made.
function setControls() {
    const busy = page.busy();
    $('show-download').disabled = busy || making !== null || pictures.length === 0;
    $('show-play').disabled = busy || pictures.length === 0;
    $('show-position').disabled = busy || pictures.length === 0;
}

/**
 * Starts the show maker over the page's controls.
 * @returns {{addFiles: function(File[]), addDropped: function(Array, File[]), addSongs: function(File[])}}
 */
export async function start(pageApi) {
    page = pageApi;
    const canvas = document.createElement('canvas');
    canvas.id = 'show-preview';
    canvas.className = 'show-preview';
    canvas.setAttribute('role', 'img');
    canvas.setAttribute('aria-label', t('show.preview'));
    $('show-stage').append(canvas);
    await chooseAudioCodec();
    $('show-play').addEventListener('click', play);
    $('show-position').addEventListener('input', () => {
        if (!preview || preview.stale)
            return;
        stopPlaying();
        drawPreview(Number($('show-position').value));
    });
    $('show-download').addEventListener('click', startDownload);
    $('show-cancel').addEventListener('click', () => endDownload(t('download.cancelled')));
    $('show-music-clear').addEventListener('click', () => {
        songs = [];
        keepSoon();
        beats = null;
        listSongs();
        updateBeats();
    });
    for (const id of ['show-sync', 'show-audio-start'])
        $(id).addEventListener('change', () => updateBeats().catch(showError));
    for (const id of ['show-effects', 'show-hold', 'show-transition', 'show-easing', 'show-motion', 'show-fit',
                      'show-size', 'show-fps', 'show-title-text'])
        $(id).addEventListener('change', schedulePreview);
    $('show-softness').addEventListener('input', schedulePreview);
    document.addEventListener('varcanza-busy', setControls);
    for (const id of ['show-fade-in', 'show-fade-out', 'show-format'])
        $(id).addEventListener('change', keepSoon);
    $('show-save').addEventListener('click', saveShow);
    $('show-share').addEventListener('click', share);
    $('show-open').addEventListener('change', () => {
        const chosen = [...$('show-open').files];
        $('show-open').value = '';
        openShow(chosen).catch(showError);
    });
    // Work not kept in the browser's storage is lost on leaving: the browser asks first.
    window.addEventListener('beforeunload', (event) => {
        if (!keptNow && (pictures.length || songs.length))
            event.preventDefault();
    });
    setControls();
    // The show kept from before, as it was left.
    const stored = await keeping.kept().catch(() => null);
    if (stored && pictures.length === 0)
        await openDocument(stored.document, stored.files, {settings: false}).catch(showError);
    $('show').dataset.kept = 'true';
    return {addFiles, addDropped, addSongs};
}
