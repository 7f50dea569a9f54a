#!/usr/bin/env python3
# Draws the error dialog's bitmaps into crashreport/dialog/win32/bitmaps/:
#   scripts/make_crash_dialog_bitmaps.py crashreport/dialog/win32/bitmaps
# CL_ERROR (32 x 32, the dialog's error sign), the list icons CL_DLL, CL_BPL,
# CL_VCL, CL_PAS (16 x 16) and the heading signs CL_PLUS, CL_MINUS (13 x 13).
# Every picture is a 24-bit BMP; magenta RGB(255, 0, 255) is the transparent
# colour the dialog masks out. Shapes are drawn with 4x4 supersampling.
import os
import struct
import sys

MAGENTA = (255, 0, 255)
SS = 4


def blend(base, colour, alpha):
    return tuple(round(b + (c - b) * alpha) for b, c in zip(base, colour))


def render(size, shader, background=MAGENTA):
    """shader(x, y) -> colour or None at a sub-pixel centre in pixel units."""
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            samples = []
            for sy in range(SS):
                for sx in range(SS):
                    samples.append(shader(x + (sx + 0.5) / SS, y + (sy + 0.5) / SS))
            hits = [s for s in samples if s is not None]
            if not hits:
                row.append(background)
                continue
            # Edge pixels take the mean of their covered samples; a partly
            # covered pixel stays opaque so that the mask has no magenta fringe.
            mean = tuple(sum(c[i] for c in hits) // len(hits) for i in range(3))
            if len(hits) * 2 < len(samples):
                row.append(background)
            else:
                row.append(mean)
        rows.append(row)
    return rows


def write_bmp(path, rows):
    height = len(rows)
    width = len(rows[0])
    stride = (width * 3 + 3) & ~3
    pixels = bytearray()
    for row in reversed(rows):
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        line += bytes(stride - len(line))
        pixels += line
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    header = struct.pack('<2sIHHI', b'BM', 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    with open(path, 'wb') as out:
        out.write(header + info + pixels)


def error_sign(x, y):
    # Red disc with a darker rim and a white diagonal cross.
    cx = cy = 16.0
    d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
    if d > 15.0:
        return None
    if d > 13.6:
        return (150, 20, 20)
    shade = blend((235, 70, 60), (190, 25, 25), min(1.0, max(0.0, (y - 4) / 24)))
    u, v = x - cx, y - cy
    if abs(u) < 8.2 and abs(v) < 8.2 and (abs(u - v) < 2.6 or abs(u + v) < 2.6):
        return (255, 255, 255)
    return shade


def sheet(x, y, fold_colour, body):
    # A page with a folded top-right corner, 2..13 wide, 1..15 high.
    if not (2 <= x < 14 and 1 <= y < 15):
        return None
    if x - 10 > y - 1:  # cut corner
        return None
    edge = x < 3 or x >= 13 or y < 2 or y >= 14 or abs((x - 10) - (y - 1)) < 0.9
    if edge:
        return (90, 90, 90)
    if x >= 10 and y < 5:
        return fold_colour
    return body(x, y)


def dll_icon(x, y):
    # A page with a blue cog-like square: a plain library.
    def body(px, py):
        if 5 <= px < 11 and 7 <= py < 13:
            inner = 6.5 <= px < 9.5 and 8.5 <= py < 11.5
            return (255, 255, 255) if inner else (40, 90, 180)
        if 4 <= px < 9 and 3 <= py < 4:
            return (120, 120, 120)
        return (255, 255, 255)
    return sheet(x, y, (200, 200, 200), body)


def pas_icon(x, y):
    # A page with source lines in green: code named from the symbol table.
    def body(px, py):
        for line_y, length in ((4, 6), (6, 8), (8, 5), (10, 8), (12, 6)):
            if line_y <= py < line_y + 1 and 4 <= px < 4 + length:
                return (30, 130, 60)
        return (255, 255, 255)
    return sheet(x, y, (200, 220, 200), body)


def bpl_icon(x, y):
    # A closed parcel: a package.
    if not (1.5 <= x < 14.5 and 3 <= y < 14.5):
        return None
    if x < 2.5 or x >= 13.5 or y < 4 or y >= 13.5:
        return (110, 70, 20)
    if 7 <= x < 9 or 7.5 <= y < 9:
        return (200, 60, 40)  # the string
    return (225, 170, 90) if y < 7.5 else (205, 145, 70)


def vcl_icon(x, y):
    # A program window: blue title bar over a white body.
    if not (1 <= x < 15 and 2 <= y < 14):
        return None
    if x < 2 or x >= 14 or y < 3 or y >= 13:
        return (40, 60, 110)
    if y < 6:
        return (60, 100, 190) if x < 11 else (220, 90, 80)
    return (255, 255, 255)


def sign(minus):
    def shader(x, y):
        if not (0 <= x < 13 and 0 <= y < 13):
            return None
        if x < 1 or x >= 12 or y < 1 or y >= 12:
            return (123, 138, 160)
        if 3 <= x < 10 and 6 <= y < 7:
            return (0, 0, 0)
        if not minus and 6 <= x < 7 and 3 <= y < 10:
            return (0, 0, 0)
        return blend((255, 255, 255), (205, 215, 230), (y - 1) / 11)
    return shader


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else 'crashreport/dialog/win32/bitmaps'
    os.makedirs(folder, exist_ok=True)
    pictures = {
        'cl_error.bmp': (32, error_sign),
        'cl_dll.bmp': (16, dll_icon),
        'cl_bpl.bmp': (16, bpl_icon),
        'cl_vcl.bmp': (16, vcl_icon),
        'cl_pas.bmp': (16, pas_icon),
        'cl_plus.bmp': (13, sign(False)),
        'cl_minus.bmp': (13, sign(True)),
    }
    for name, (size, shader) in pictures.items():
        write_bmp(os.path.join(folder, name), render(size, shader))


if __name__ == '__main__':
    main()
