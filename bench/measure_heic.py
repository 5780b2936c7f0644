#!/usr/bin/env python3
"""Times the loader on a 12-megapixel HEIC as phones write it, a grid of
512 x 512 HEVC tiles, beside the same picture as a JPEG read scaled.

The picture: ffmpeg's testsrc2 at 4032 x 3024 with grain, as
bench/measure_formats.py makes it. The JPEG: ImageMagick at quality 90
(4:2:0). The HEICs: libheif's own encoder (heif-enc, x265, quality 50): one
HEVC picture of the whole, and a grid of 8 x 6 tiles of 512 x 512, each tile
encoded by heif-enc and the tiles put together in one file here ('grid' item,
'dimg' references, the tiles hidden), as phones' cameras write them; libheif
1.15 reads such grids but cannot write them. Each is loaded for a 1920 x 1080
cover and placed (BUILD/bin/load_picture), LOADS loads a process, RUNS
processes of each, alternating, the first load of each process left out; the
grid also on one core alone (taskset), which shows what decoding its tiles
side by side gives.

Prints one section of the report in the shape bench/report.py describes.

Usage: measure_heic.py BUILD-FOLDER [RUNS]
"""

import statistics
import json
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

LOADS = 6
GOAL = 2.0
TILE = 512
WIDTH, HEIGHT = 4032, 3024
FFMPEG = ["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"]


def boxes(data, start=0, end=None):
    """The boxes in data[start:end]: (type, offset of the box, offset of its body, end)."""
    end = len(data) if end is None else end
    while start + 8 <= end:
        size, kind = struct.unpack_from(">I4s", data, start)
        body = start + 8
        if size == 1:
            size = struct.unpack_from(">Q", data, body)[0]
            body += 8
        elif size == 0:
            size = end - start
        yield kind.decode("latin-1"), start, body, start + size
        start += size


def child(data, parent, kind, full=False):
    """The first box of `kind` in the body of `parent` (after a full box's version and flags)."""
    _, _, body, end = parent
    for found in boxes(data, body + (4 if full else 0), end):
        if found[0] == kind:
            return found
    raise SystemExit(f"measure_heic: no '{kind}' box in a tile from heif-enc")


def tile_parts(path):
    """The hvcC box and the coded picture of a one-picture HEIC from heif-enc."""
    data = Path(path).read_bytes()
    meta = next(box for box in boxes(data) if box[0] == "meta")
    ipco = child(data, child(data, meta, "iprp", full=True), "ipco")
    hvcc = child(data, ipco, "hvcC")
    iloc = child(data, meta, "iloc", full=True)
    body = iloc[2]
    version = data[body]
    sizes = data[body + 4], data[body + 5]
    offset_size, length_size = sizes[0] >> 4, sizes[0] & 15
    base_size, index_size = sizes[1] >> 4, (sizes[1] & 15 if version > 0 else 0)
    at = body + 6
    count = struct.unpack_from(">H" if version < 2 else ">I", data, at)[0]
    at += 2 if version < 2 else 4
    read = {0: lambda a: 0, 4: lambda a: struct.unpack_from(">I", data, a)[0],
            8: lambda a: struct.unpack_from(">Q", data, a)[0]}
    picture = b""
    for _ in range(count):
        at += 2 if version < 2 else 4  # item ID
        if version > 0:
            at += 2  # construction method
        at += 2  # data reference index
        base = read[base_size](at)
        at += base_size
        extents = struct.unpack_from(">H", data, at)[0]
        at += 2
        for _ in range(extents):
            at += index_size
            offset = read[offset_size](at)
            at += offset_size
            length = read[length_size](at)
            at += length_size
            picture += data[base + offset:base + offset + length]
        if count > 1:
            raise SystemExit("measure_heic: a tile from heif-enc holds more than one item")
    return data[hvcc[1]:hvcc[3]], picture


def box(kind, body, full=None):
    """A box; `full` is (version, flags) for a full box."""
    if full is not None:
        body = struct.pack(">I", (full[0] << 24) | full[1]) + body
    return struct.pack(">I4s", 8 + len(body), kind.encode()) + body


def write_grid(path, hvcc, tiles, columns, rows):
    """An HEIC whose primary item is a grid of the tiles, row by row."""
    grid_id = 1
    tile_ids = list(range(2, 2 + len(tiles)))
    ftyp = box("ftyp", b"heic" + struct.pack(">I", 0) + b"mif1heic")
    hdlr = box("hdlr", struct.pack(">I4s12x", 0, b"pict") + b"\0", (0, 0))
    pitm = box("pitm", struct.pack(">H", grid_id), (0, 0))
    infe = [box("infe", struct.pack(">HH4s", grid_id, 0, b"grid") + b"\0", (2, 0))]
    infe += [box("infe", struct.pack(">HH4s", item, 0, b"hvc1") + b"\0", (2, 1)) for item in tile_ids]
    iinf = box("iinf", struct.pack(">H", len(infe)) + b"".join(infe), (0, 0))
    iref = box("iref", box("dimg", struct.pack(">HH", grid_id, len(tile_ids))
                           + b"".join(struct.pack(">H", item) for item in tile_ids)), (0, 0))
    ispe_tile = box("ispe", struct.pack(">II", TILE, TILE), (0, 0))
    ispe_grid = box("ispe", struct.pack(">II", WIDTH, HEIGHT), (0, 0))
    ipco = box("ipco", hvcc + ispe_tile + ispe_grid)
    associations = [struct.pack(">HBB", grid_id, 1, 3)]
    associations += [struct.pack(">HBBB", item, 2, 0x80 | 1, 2) for item in tile_ids]
    ipma = box("ipma", struct.pack(">I", len(associations)) + b"".join(associations), (0, 0))
    iprp = box("iprp", ipco + ipma)
    grid_data = struct.pack(">BBBBHH", 0, 0, rows - 1, columns - 1, WIDTH, HEIGHT)
    idat = box("idat", grid_data)

    def iloc(mdat_start):
        entries = [struct.pack(">HHHHII", grid_id, 1, 0, 1, 0, len(grid_data))]
        offset = mdat_start
        for item, tile in zip(tile_ids, tiles):
            entries.append(struct.pack(">HHHHII", item, 0, 0, 1, offset, len(tile)))
            offset += len(tile)
        # Version 1: 4-byte offsets and lengths, no base offsets, construction methods.
        return box("iloc", bytes([0x44, 0x00]) + struct.pack(">H", len(entries)) + b"".join(entries), (1, 0))

    def meta(mdat_start):
        return box("meta", hdlr + pitm + iloc(mdat_start) + iinf + iref + iprp + idat, (0, 0))

    mdat_start = len(ftyp) + len(meta(0)) + 8
    Path(path).write_bytes(ftyp + meta(mdat_start) + box("mdat", b"".join(tiles)))


def loads(command, picture):
    """The seconds of each load but the first, in one process."""
    output = subprocess.run(command + [str(picture), str(LOADS)], check=True, capture_output=True, text=True)
    return [float(line) for line in output.stdout.split()][1:]


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    build = Path(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    load_picture = [str(build / "bin" / "load_picture")]
    with tempfile.TemporaryDirectory() as folder:
        folder = Path(folder)
        source = folder / "photo.png"
        subprocess.run(FFMPEG + ["-f", "lavfi", "-i", f"testsrc2=size={WIDTH}x{HEIGHT}:rate=1,noise=alls=10:allf=t",
                                 "-frames:v", "1", str(source)], check=True)
        jpeg, whole, grid = folder / "photo.jpg", folder / "whole.heic", folder / "grid.heic"
        subprocess.run(["convert", str(source), "-quality", "90", "-sampling-factor", "4:2:0", str(jpeg)], check=True)
        subprocess.run(["heif-enc", "-q", "50", "-o", str(whole), str(source)], check=True, capture_output=True)
        columns, rows = -(-WIDTH // TILE), -(-HEIGHT // TILE)
        subprocess.run(["convert", str(source), "-crop", f"{TILE}x{TILE}", "-background", "black", "-extent",
                        f"{TILE}x{TILE}", "+repage", str(folder / "tile-%02d.png")], check=True)
        hvcc, tiles = None, []
        for index in range(columns * rows):
            tile = folder / f"tile-{index:02d}"
            subprocess.run(["heif-enc", "-q", "50", "-o", f"{tile}.heic", f"{tile}.png"], check=True,
                           capture_output=True)
            tile_hvcc, picture = tile_parts(f"{tile}.heic")
            hvcc = hvcc or tile_hvcc
            tiles.append(picture)
        write_grid(grid, hvcc, tiles, columns, rows)

        kinds = {"jpeg": (load_picture, jpeg), "whole": (load_picture, whole), "grid": (load_picture, grid),
                 "grid, one core": (["taskset", "-c", "0"] + load_picture, grid)}
        times = {kind: [] for kind in kinds}
        for _ in range(runs):
            for kind, (command, picture) in kinds.items():
                times[kind] += loads(command, picture)

    median = {kind: statistics.median(values) * 1000 for kind, values in times.items()}
    jpeg_row = {"what": "the same picture as a JPEG at quality 90, read scaled", "figure": median["jpeg"],
                "unit": "ms", "measured": "same run"}
    section = {
        "section": "HEIC as phones write it",
        "about": "`bench/measure_heic.py`: a 4032 x 3024 picture (testsrc2 with grain) as a JPEG at quality 90 and "
                 "as HEICs from libheif's encoder at quality 50, one HEVC picture or a grid of 8 x 6 tiles of "
                 f"512 x 512; each loaded for a 1920 x 1080 cover and placed, the median load of {runs} processes "
                 f"of {LOADS - 1}, alternating.",
        "rows": [
            {"measure": "A 12-megapixel HEIC in 512 x 512 tiles loaded for a 1080p frame", "figure": median["grid"],
             "unit": "ms", "baseline": jpeg_row, "goal": {"ratio_at_most": GOAL}},
            {"measure": "The same on one core", "figure": median["grid, one core"], "unit": "ms",
             "baseline": {"what": "on every core", "figure": median["grid"], "unit": "ms", "measured": "same run"}},
            {"measure": "A 12-megapixel HEIC in one HEVC picture loaded for a 1080p frame",
             "figure": median["whole"], "unit": "ms", "baseline": jpeg_row},
        ],
    }
    json.dump(section, sys.stdout, indent=1)
    print()


if __name__ == "__main__":
    main()
