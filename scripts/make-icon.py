#!/usr/bin/env python3
"""Draws MAINICON: one 32 x 32 image in 16 colours, two arrows swapping on a
blue tile. Run it to regenerate payloads/MAINICON.ico."""
import struct
import sys
from pathlib import Path

# The standard 16-colour palette, as the 4-bit icon format expects it.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
    (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
    (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, NAVY, GREY, YELLOW, BLUE, WHITE = 0, 4, 8, 11, 12, 15
SIZE = 32
TRANSPARENT = None


def draw():
    pixels = [[TRANSPARENT] * SIZE for _ in range(SIZE)]
    # Rounded tile with a dark outline.
    for y in range(1, 31):
        for x in range(1, 31):
            corner = min(x - 1, 30 - x) + min(y - 1, 30 - y)
            if corner < 2:
                continue
            edge = x in (1, 30) or y in (1, 30) or corner == 2
            pixels[y][x] = BLACK if edge else (BLUE if y < 16 else NAVY)
    # Upper arrow, pointing right (the new release goes in).
    for y in range(9, 12):
        for x in range(6, 20):
            pixels[y][x] = YELLOW
    for i in range(6):
        for y in range(10 - i, 11 + i):
            pixels[y][25 - i] = YELLOW
    # Lower arrow, pointing left (the old one comes back).
    for y in range(20, 23):
        for x in range(12, 26):
            pixels[y][x] = WHITE
    for i in range(6):
        for y in range(21 - i, 22 + i):
            pixels[y][6 + i] = WHITE
    return pixels


def ico(pixels):
    xor_rows = []
    and_rows = []
    for row in reversed(pixels):  # bottom-up, as in any DIB
        nibbles = [0 if p is TRANSPARENT else p for p in row]
        xor_rows.append(bytes((nibbles[i] << 4) | nibbles[i + 1] for i in range(0, SIZE, 2)))
        bits = 0
        for p in row:
            bits = (bits << 1) | (1 if p is TRANSPARENT else 0)
        and_rows.append(bits.to_bytes(4, "big"))
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 4, 0,
                         len(xor_rows) * 16 + len(and_rows) * 4, 0, 0, 16, 0)
    image = header + palette + b"".join(xor_rows) + b"".join(and_rows)
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack(
        "<BBBBHHII", SIZE, SIZE, 16, 0, 1, 4, len(image), 6 + 16)
    return directory + image


if __name__ == "__main__":
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "payloads" / "MAINICON.ico"
    out.write_bytes(ico(draw()))
    print(f"wrote {out}")
