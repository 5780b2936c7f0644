// A show's pictures as the user brings them: files chosen (many at once, or
// the camera roll on a phone) or a folder dropped, read here in the page,
// upright as their EXIF orientation says, in the order they were taken (the
// EXIF date, else the file's time, then the name in natural order: img2
// before img10). HEIC and HEIF, which browsers seldom decode, go through
// libheif (loaded only when such a picture first comes).

// A picture's longest side at most, once read: enough to cover 1080p at the
// deepest zoom, without holding a phone's full photo for each of many.
export const MAX_SIDE = 2560;

const HEIF_BRANDS = ['heic', 'heix', 'heim', 'heis', 'hevc', 'hevx', 'mif1', 'msf1', 'avif', 'avis'];
const NAMES = new Intl.Collator(undefined, {numeric: true, sensitivity: 'base'});

/** Whether a file looks like a picture by its type or name (a folder holds other files too). */
export function isPicture(file) {
    return file.type.startsWith('image/') || /\.(jpe?g|png|webp|gif|bmp|heic|heif|avif)$/i.test(file.name);
}

// The ASCII text of `count` bytes at `at`.
function ascii(view, at, count) {
    let text = '';
    for (let i = 0; i < count && at + i < view.byteLength; i++)
        text += String.fromCharCode(view.getUint8(at + i));
    return text;
}

// The date taken of a TIFF block (EXIF's), as milliseconds, or null:
// DateTimeOriginal from the EXIF directory, else DateTime from the first.
function tiffDate(view, start) {
    const little = ascii(view, start, 2) === 'II';
    if (!little && ascii(view, start, 2) !== 'MM')
        return null;
    const u16 = (at) => view.getUint16(start + at, little);
    const u32 = (at) => view.getUint32(start + at, little);
    // A directory's entries: tag -> the entry's offset within the block.
    const entries = (offset) => {
        const found = new Map();
        if (offset + 2 > view.byteLength - start)
            return found;
        const count = u16(offset);
        for (let i = 0; i < count && offset + 2 + 12 * (i + 1) <= view.byteLength - start; i++)
            found.set(u16(offset + 2 + 12 * i), offset + 2 + 12 * i);
        return found;
    };
    const text = (entry) => {
        const count = u32(entry + 4);
        const at = count <= 4 ? entry + 8 : u32(entry + 8);
        return ascii(view, start + at, Math.min(count, 64));
    };
    const first = entries(u32(4));
    let date = null;
    if (first.has(0x8769)) {
        const exif = entries(u32(first.get(0x8769) + 8));
        if (exif.has(0x9003))
            date = text(exif.get(0x9003));
    }
    if (date === null && first.has(0x0132))
        date = text(first.get(0x0132));
    const parts = /^(\d{4}):(\d\d):(\d\d)[ T](\d\d):(\d\d):(\d\d)/.exec(date ?? '');
    if (!parts)
        return null;
    const [year, month, day, hour, minute, second] = parts.slice(1).map(Number);
    const time = Date.UTC(year, month - 1, day, hour, minute, second);
    return Number.isFinite(time) && year > 1900 ? time : null;
}

/**
 * When a JPEG was taken by its EXIF date, as milliseconds (read as UTC, for
 * ordering only), or null when it has none.
 * @param {ArrayBuffer} bytes the file's first bytes (its EXIF lies in the first 64 KB)
 */
export function exifDateTaken(bytes) {
    const view = new DataView(bytes);
    if (view.byteLength < 4 || view.getUint16(0) !== 0xffd8)
        return null;
    let at = 2;
    while (at + 4 <= view.byteLength && view.getUint8(at) === 0xff) {
        const marker = view.getUint8(at + 1);
        const length = view.getUint16(at + 2);
        if (marker === 0xda || marker === 0xd9)
            break;
        if (marker === 0xe1 && ascii(view, at + 4, 6) === 'Exif\0\0')
            return tiffDate(new DataView(bytes, 0, Math.min(view.byteLength, at + 2 + length)), at + 10);
        at += 2 + length;
    }
    return null;
}

async function dateTaken(file) {
    try {
        return exifDateTaken(await file.slice(0, 1 << 16).arrayBuffer());
    } catch {
        return null;
    }
}

/**
 * Files in the order they were taken: the EXIF date, else the file's time,
 * then the name in natural order.
 * @param {File[]} files
 * @returns {Promise<File[]>}
 */
export async function inOrderTaken(files) {
    const keyed = await Promise.all(files.map(async (file) => ({
        file, time: (await dateTaken(file)) ?? file.lastModified,
    })));
    keyed.sort((a, b) => a.time - b.time || NAMES.compare(a.file.name, b.file.name));
    return keyed.map(({file}) => file);
}

// The files of a directory entry and of its sub-folders; hidden ones are left out.
async function entryFiles(entry) {
    if (entry.name.startsWith('.'))
        return [];
    if (entry.isFile)
        return [await new Promise((resolve, reject) => entry.file(resolve, reject))];
    const reader = entry.createReader();
    const files = [];
    // A reader hands its entries in batches, until an empty one.
    for (;;) {
        const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
        if (batch.length === 0)
            break;
        for (const child of batch)
            files.push(...await entryFiles(child));
    }
    return files;
}

/**
 * The picture files of what was dropped: files, and folders with what they hold.
 * @param {(FileSystemEntry|null)[]} entries   from DataTransferItem.webkitGetAsEntry(), taken during the drop
 * @param {File[]} files                      the drop's plain files, for items that give no entry
 */
export async function droppedFiles(entries, files = []) {
    const found = [];
    for (const [i, entry] of entries.entries()) {
        if (entry)
            found.push(...await entryFiles(entry));
        else if (files[i])
            found.push(files[i]);
    }
    return found.filter(isPicture);
}

// Whether a file's header is an ISO-BMFF image (HEIC, HEIF, AVIF) by its brand.
async function isHeif(file) {
    const head = new DataView(await file.slice(0, 12).arrayBuffer());
    return head.byteLength >= 12 && ascii(head, 4, 4) === 'ftyp' && HEIF_BRANDS.includes(ascii(head, 8, 4));
}

let heifDecoder = null;

// A HEIC or HEIF picture through libheif, upright (its own rotation and
// mirroring applied), as an ImageBitmap.
async function decodeHeif(file) {
    heifDecoder ??= import('../encoders/libheif-bundle.mjs').then(async ({default: factory}) => factory());
    const libheif = await heifDecoder;
    const decoder = new libheif.HeifDecoder();
    const images = decoder.decode(new Uint8Array(await file.arrayBuffer()));
    if (!images.length)
        throw new Error('no picture in it');
    const image = images[0];
    const width = image.get_width();
    const height = image.get_height();
    const data = new ImageData(width, height);
    await new Promise((resolve, reject) => {
        image.display(data, (shown) => (shown ? resolve() : reject(new Error('libheif could not decode it'))));
    });
    for (const each of images)
        each.free?.();
    return createImageBitmap(data);
}

/**
 * A picture file read upright, at most MAX_SIDE on its longest side.
 * @param {File} file
 * @returns {Promise<ImageBitmap>} rejects when it is not a picture the page can read
 */
export async function readPicture(file) {
    let bitmap;
    try {
        bitmap = await createImageBitmap(file, {imageOrientation: 'from-image'});
    } catch (error) {
        if (!(await isHeif(file)))
            throw error;
        bitmap = await decodeHeif(file);
    }
    const scale = MAX_SIDE / Math.max(bitmap.width, bitmap.height);
    if (scale >= 1)
        return bitmap;
    const smaller = await createImageBitmap(bitmap, {
        resizeWidth: Math.max(1, Math.round(bitmap.width * scale)),
        resizeHeight: Math.max(1, Math.round(bitmap.height * scale)),
        resizeQuality: 'high',
    });
    bitmap.close();
    return smaller;
}
