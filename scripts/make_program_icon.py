#!/usr/bin/env python3
# Writes resources/install.ico, the installer program's file icon:
#   scripts/make_program_icon.py resources/install.ico
# It draws the program icon (blue rounded tile, white medical cross) at 16, 32
# and 48 pixels with 4x4 supersampling, and writes a 32-bit ICO.
import struct, sys

def render(size):
    ss = 4
    n = size * ss
    edge = n / 16.0
    radius = n / 8.0
    arm = n / 7.0
    reach = n * 5 / 16.0
    mid = n / 2.0
    blue = (165, 110, 58)  # B, G, R of RGB(58, 110, 165)
    border = (120, 70, 30)
    px = []
    for y in range(size):
        row = []
        for x in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(ss):
                for sx in range(ss):
                    fx = x * ss + sx + 0.5
                    fy = y * ss + sy + 0.5
                    # rounded rectangle test
                    lx, hx, ly, hy = edge, n - edge, edge, n - edge
                    inside = lx <= fx <= hx and ly <= fy <= hy
                    if inside:
                        cx = min(max(fx, lx + radius), hx - radius)
                        cy = min(max(fy, ly + radius), hy - radius)
                        inside = (fx - cx) ** 2 + (fy - cy) ** 2 <= radius ** 2
                    if not inside:
                        continue
                    near_edge = (fx - lx < ss or hx - fx < ss or fy - ly < ss or hy - fy < ss)
                    cross = (abs(fx - mid) <= arm and abs(fy - mid) <= reach) or (abs(fy - mid) <= arm and abs(fx - mid) <= reach)
                    c = (255, 255, 255) if cross else (border if near_edge else blue)
                    acc[0] += c[0]; acc[1] += c[1]; acc[2] += c[2]; acc[3] += 255
            count = ss * ss
            a = acc[3] // count
            if a:
                covered = acc[3] // 255
                row.append((acc[0] // covered, acc[1] // covered, acc[2] // covered, a))
            else:
                row.append((0, 0, 0, 0))
        px.append(row)
    return px

def bmp_payload(size, px):
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    data = b''.join(bytes(p) for row in reversed(px) for p in row)
    mask_row = ((size + 31) // 32) * 4
    mask = b''
    for row in reversed(px):
        bits = bytearray(mask_row)
        for x, p in enumerate(row):
            if p[3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(bits)
    return header + data + mask

sizes = [16, 32, 48]
payloads = [bmp_payload(s, render(s)) for s in sizes]
out = struct.pack('<HHH', 0, 1, len(sizes))
offset = 6 + 16 * len(sizes)
for s, p in zip(sizes, payloads):
    out += struct.pack('<BBBBHHII', s, s, 0, 0, 1, 32, len(p), offset)
    offset += len(p)
out += b''.join(payloads)
open(sys.argv[1], 'wb').write(out)
