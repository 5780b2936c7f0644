// What the page's parts share: its sizes and constants, its controls, the
// state of the player and the panes, and the page's words (page.js).

export const {language, chosenLanguage, number, phrase, t} = globalThis.VarcanzaPageLanguage;

export const W = 397;
export const H = 263;
export const DEFAULT_PICTURES = ['02.jpg', '01.jpg'];
export const DEFAULT_EFFECT = 'curtain';
export const FPS = 30;
// Sizes a download offers besides the upper picture's own.
export const SIZES = {pane: [W, H], '720p': [1280, 720], '1080p': [1920, 1080]};
// A download's frames at most: as many pixels as 4096 x 4096, and 8192 on
// a side; the player refuses more. A larger picture's own size is scaled down.
export const MAX_FRAME_PIXELS = 1 << 24;
export const MAX_FRAME_SIDE = 8192;
export const VIDEO_CODECS = {webm: 'vp09.00.40.08', mp4: 'avc1.640033'};
// With ?measure, each frame's own work is timed with performance.measure().
export const parameters = new URLSearchParams(location.search);
export const measuring = parameters.has('measure');

export const $ = (id) => document.getElementById(id);
export const canvases = [$('picture1'), $('picture2')];
export const contexts = canvases.map((canvas) => canvas.getContext('2d', {alpha: false}));
const scratch = document.createElement('canvas');
scratch.width = W;
scratch.height = H;
export const scratchContext = scratch.getContext('2d', {willReadFrequently: true});
export const slider = $('position');
export const softnessControl = $('softness');


export const state = {
    player: null, // VarcanzaPlayer
    catalogue: null,
    effect: null, // {name, options}: the gallery's effect
    busy: true, // loading, or playing the demonstration: the controls are off
    total: 0, // steps of the recorded run
    shown: 0, // steps that the lower pane shows
    clock: null, // while playing: {time, step, speed}; time is set on the first frame
    demonstration: null, // while it plays: {run, runs, next}
    frameRequest: 0,
    download: null, // while a file is made: {worker}
    imagesBuffer: null, // the player's memory that `images` are over
};
// Each pane's pixels as an ImageData, over the player's memory.
export const images = [null, null];
// Each pane's picture: {blob, bitmap, name, own}; own pictures are placed by the fit.
export const pictures = [null, null];

export function message(text) {
    $('message').textContent = text;
}
