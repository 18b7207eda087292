#!/usr/bin/env python3
"""Writes src/screens/IconPixels.inc, the window icon's pixels.

The window icon is drawn from src/screens/resources/vormel-editor-N.png
(16, 32, 48 and 64 pixels square, rendered from data/vormel-editor.svg).
The editor keeps their pixels as constant tables, so that showing its first
window decodes no image and loads none of Qt's image-format plugins.

Each pixel is one 32-bit word 0xAARRGGBB (Qt's QImage::Format_ARGB32), rows
top to bottom. Only 8-bit RGBA PNG files without interlacing are read, which
is what the icon files are.

Run it from the repository root after changing an icon file:
    python3 tools/gen_icon_pixels.py
"""
import struct
import zlib

SIZES = (16, 32, 48, 64)
SOURCE = "src/screens/resources/vormel-editor-{}.png"
TARGET = "src/screens/IconPixels.inc"


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def read_rgba(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit(f"{path}: not a PNG file")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour != 6 or interlace != 0:
        raise SystemExit(f"{path}: only 8-bit RGBA without interlacing is read")
    raw = zlib.decompress(idat)
    stride = width * 4
    rows, prior, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            left = line[i - 4] if i >= 4 else 0
            up = prior[i]
            corner = prior[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                line[i] = (line[i] + paeth(left, up, corner)) & 0xFF
            elif kind != 0:
                raise SystemExit(f"{path}: unknown row filter {kind}")
        rows.append(line)
        prior = line
    return width, height, rows


out = [
    "// The window icon's pixels, 0xAARRGGBB, rows top to bottom.",
    "// Written by tools/gen_icon_pixels.py from src/screens/resources/vormel-editor-N.png;",
    "// do not edit.",
]
for size in SIZES:
    width, height, rows = read_rgba(SOURCE.format(size))
    if (width, height) != (size, size):
        raise SystemExit(f"{SOURCE.format(size)}: {width}x{height}, not {size}x{size}")
    words = []
    for line in rows:
        for x in range(width):
            r, g, b, a = line[4 * x:4 * x + 4]
            words.append(f"0x{a:02X}{r:02X}{g:02X}{b:02X}u")
    out.append(f"constexpr std::uint32_t kIcon{size}[{size * size}] = {{")
    for i in range(0, len(words), 8):
        out.append("    " + ", ".join(words[i:i + 8]) + ",")
    out.append("};")
out.append("")
open(TARGET, "w").write("\n".join(out))
