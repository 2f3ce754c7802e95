#!/usr/bin/env python3
"""Makes the home-screen icons of the browser build from the game's own car sprite.

    web_icons.py SPRITE.png OUT_DIR

Writes icon-192.png and icon-512.png: the car upright on the game's dark blue, centred with room for
the round and squircle masks phones cut icons with. Reads and writes plain 8-bit PNGs with the
standard library only.
"""
import struct
import sys
import zlib


def read_png(path):
    with open(path, 'rb') as f:
        data = f.read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        raise ValueError(f'{path}: not a PNG file')
    pos, idat, width = 8, b'', 0
    while pos < len(data):
        n, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        pos += 12 + n
        if kind == b'IHDR':
            width, height, depth, ctype, _, _, interlace = struct.unpack('>IIBBBBB', body)
            if depth != 8 or ctype not in (2, 6) or interlace:
                raise ValueError(f'{path}: only 8-bit RGB/RGBA non-interlaced PNGs are read here')
            bpp = 4 if ctype == 6 else 3
        elif kind == b'IDAT':
            idat += body
        elif kind == b'IEND':
            break
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev, i = [], bytearray(stride), 0
    for _ in range(height):
        ftype, line = raw[i], bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            if ftype == 1:
                line[x] = (line[x] + a) & 255
            elif ftype == 2:
                line[x] = (line[x] + b) & 255
            elif ftype == 3:
                line[x] = (line[x] + ((a + b) >> 1)) & 255
            elif ftype == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    pixels = []
    for line in rows:
        for x in range(width):
            px = line[x * bpp:(x + 1) * bpp]
            pixels.append(tuple(px) + ((255,) if bpp == 3 else ()))
    return width, height, pixels


def write_png(path, size, pixels):
    raw = bytearray()
    for y in range(size):
        raw.append(0)
        for x in range(size):
            raw.extend(pixels[y * size + x])

    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))

    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n')
        f.write(chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 2, 0, 0, 0)))
        f.write(chunk(b'IDAT', zlib.compress(bytes(raw), 9)))
        f.write(chunk(b'IEND', b''))


def icon(sprite, size):
    sw, sh, sp = sprite
    bg = (16, 19, 28)
    # The car fills 70% of the height (inside the 80% circle of maskable icons).
    scale = size * 0.70 / sh
    cw, ch = sw * scale, sh * scale
    x0, y0 = (size - cw) / 2, (size - ch) / 2
    out = []
    for y in range(size):
        for x in range(size):
            # Box filter over the sprite pixels under this icon pixel.
            u0, u1 = (x - x0) / scale, (x + 1 - x0) / scale
            v0, v1 = (y - y0) / scale, (y + 1 - y0) / scale
            if u1 <= 0 or v1 <= 0 or u0 >= sw or v0 >= sh:
                out.append(bg)
                continue
            r = g = b = wsum = 0.0
            n = 0
            for v in range(max(0, int(v0)), min(sh, int(v1) + 1)):
                for u in range(max(0, int(u0)), min(sw, int(u1) + 1)):
                    pr, pg, pb, pa = sp[v * sw + u]
                    al = pa / 255.0
                    r += pr * al
                    g += pg * al
                    b += pb * al
                    wsum += al
                    n += 1
            cover = wsum / n if n else 0.0
            if wsum > 0:
                r, g, b = r / wsum, g / wsum, b / wsum
            out.append(tuple(int(round(bg[i] * (1 - cover) + (r, g, b)[i] * cover)) for i in range(3)))
    return out


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    try:
        sprite = read_png(sys.argv[1])
    except (OSError, ValueError, zlib.error) as e:
        print(f'web_icons.py: cannot read the sprite: {e}', file=sys.stderr)
        return 1
    for size in (192, 512):
        write_png(f'{sys.argv[2]}/icon-{size}.png', size, icon(sprite, size))
    return 0


if __name__ == '__main__':
    sys.exit(main())
