// Downloads of the gallery's reveal: the formats the browser can make,
// the sizes, and the file made by download_worker.js.

import {W, H, FPS, SIZES, MAX_FRAME_PIXELS, MAX_FRAME_SIDE, VIDEO_CODECS, $, state, pictures, t, number} from './page_state.js';
import {fitOf} from './page_panes.js';
import {speed} from './page_playing.js';
import {softness} from './page_gallery.js';

// Adds the formats this browser can make besides GIF, to the gallery's menu
// and the show maker's: WebM and MP4 need its video encoders (WebCodecs).
// Done before the address's settings are read, so that a link or a reload
// asking for MP4 finds it.
export async function offerFormats() {
    const encodes = {webm: await videoEncodes('webm'), mp4: await videoEncodes('mp4')};
    for (const id of ['format', 'show-format']) {
        const menu = $(id);
        for (const option of [...menu.options]) {
            if (option.value !== 'gif')
                option.disabled = !encodes[option.value];
        }
        if (!menu.querySelector('option[value="mp4"]') && encodes.mp4) {
            const option = document.createElement('option');
            option.value = 'mp4';
            option.textContent = 'MP4';
            // The show maker's GIF comes last.
            if (id === 'show-format')
                menu.querySelector('option[value="gif"]').before(option);
            else
                menu.append(option);
        }
        if (menu.selectedOptions[0]?.disabled)
            menu.value = 'gif';
    }
}

export async function videoEncodes(format) {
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
export function ownSize() {
    const bitmap = pictures[0]?.bitmap;
    if (!bitmap)
        return [W, H];
    let [width, height] = [bitmap.width, bitmap.height];
    const scale = Math.min(1, MAX_FRAME_SIDE / Math.max(width, height),
                           Math.sqrt(MAX_FRAME_PIXELS / (width * height)));
    return [Math.max(1, Math.floor(width * scale)), Math.max(1, Math.floor(height * scale))];
}

export function updateOwnSize() {
    const [width, height] = ownSize();
    const option = $('size').querySelector('option[value="own"]');
    option.textContent = t('size.own', {size: `${width} × ${height}`});
}

export function downloadSize(format) {
    let [width, height] = $('size').value === 'own' ? ownSize() : SIZES[$('size').value] ?? SIZES.pane;
    // Video is stored as 4:2:0, in pairs of pixels.
    if (format !== 'gif') {
        width = Math.max(2, width - (width % 2));
        height = Math.max(2, height - (height % 2));
    }
    return [width, height];
}

export function formatBytes(bytes) {
    return bytes < 1e6 ? `${number.format(Math.round(bytes / 1e3))} KB` : `${number.format(Math.round(bytes / 1e5) / 10)} MB`;
}

export function startDownload() {
    if (state.download || state.busy)
        return;
    const format = $('format').value;
    const [width, height] = downloadSize(format);
    // At the pane's size the file shows what the panes show; at any other,
    // every picture is placed by the chosen fit.
    const atPane = $('size').value === 'pane';
    const job = {
        effect: VarcanzaPlayer.text(state.effect),
        format,
        width,
        height,
        fps: FPS,
        // The run lasts as long as it does in the pane at the chosen speed.
        seconds: state.total / (state.catalogue.stepsPerSecond * speed()),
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
    state.download = {worker};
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
            const name = `varcanza-${state.effect.name}.${format}`;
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

export function save(blob, name) {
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

export function endDownload(status) {
    state.download?.worker.terminate();
    state.download = null;
    $('download').disabled = state.busy;
    $('cancel').hidden = true;
    $('download-progress').hidden = true;
    $('download-status').textContent = status;
}
