'use strict';
// How a picture sits on a canvas of another size, for the panes and for a
// download's frames alike:
//  - none:    at its own size from the top-left corner, cut off at the right and bottom;
//  - cover:   scaled to fill the canvas, the overflow cut equally from both sides;
//  - contain: scaled to fit inside the canvas, centred;
// over the background, which also shows where the picture is transparent.
// Sizes are worked out as the desktop tools do, so that both place a picture
// on the same pixels.

/** @typedef {'none'|'cover'|'contain'} Fit */

const VarcanzaPlacement = {
    FITS: ['cover', 'contain', 'none'],
    BACKGROUND: '#efefef',

    /**
     * Where the picture goes: its top-left corner and its scaled size.
     * @param {number} width   the picture's
     * @param {number} height
     * @param {number} canvasWidth
     * @param {number} canvasHeight
     * @param {Fit} fit
     * @returns {{x: number, y: number, width: number, height: number}}
     */
    box(width, height, canvasWidth, canvasHeight, fit) {
        if (fit === 'none' || width < 1 || height < 1)
            return {x: 0, y: 0, width, height};
        // The canvas's height with the picture's width for it; the larger
        // fits a cover, the smaller a contain (whole pixels, rounded down).
        const widthForHeight = Math.floor(canvasHeight * width / height);
        const useHeight = fit === 'cover' ? widthForHeight >= canvasWidth : widthForHeight <= canvasWidth;
        const scaled = useHeight
            ? {width: widthForHeight, height: canvasHeight}
            : {width: canvasWidth, height: Math.floor(canvasWidth * height / width)};
        scaled.width = Math.max(scaled.width, 1);
        scaled.height = Math.max(scaled.height, 1);
        return {
            x: Math.trunc((canvasWidth - scaled.width) / 2),
            y: Math.trunc((canvasHeight - scaled.height) / 2),
            ...scaled,
        };
    },

    /**
     * Draws `picture` on the whole of `context`'s canvas, placed as `fit` says.
     * @param {CanvasRenderingContext2D|OffscreenCanvasRenderingContext2D} context
     * @param {CanvasImageSource & {width: number, height: number}} picture
     * @param {Fit} fit
     * @param {string} [background]
     */
    draw(context, picture, fit, background = VarcanzaPlacement.BACKGROUND) {
        const {width, height} = context.canvas;
        context.save();
        context.globalCompositeOperation = 'copy';
        context.fillStyle = background;
        context.fillRect(0, 0, width, height);
        context.restore();
        const at = VarcanzaPlacement.box(picture.width, picture.height, width, height, fit);
        context.imageSmoothingEnabled = true;
        context.imageSmoothingQuality = 'high';
        if (fit === 'none')
            context.drawImage(picture, 0, 0);
        else
            context.drawImage(picture, at.x, at.y, at.width, at.height);
    },
};

globalThis.VarcanzaPlacement = VarcanzaPlacement;
