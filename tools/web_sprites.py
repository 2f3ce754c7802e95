#!/usr/bin/env python3
"""Makes the page's sprites small: each PNG of a folder is replaced by the smallest of

  - the PNG itself (already through optipng),
  - near-lossless WebP: smooth areas keep every pixel; at edges and in noise a channel moves by at most
    4 of 255, which no one sees (side by side, the difference shows only amplified),
  - a palette of at most 256 colours (pngquant at its highest quality, 95-100), kept only when it is
    at least as faithful as the near-lossless picture (its peak signal-to-noise ratio against the
    original is not lower) and stored as lossless WebP,

    web_sprites.py SPRITE_DIR [JOBS]
    web_sprites.py --check ORIGINAL_DIR SPRITE_DIR [JOBS]

The second form checks a folder made by the first against the original PNGs: every sprite is there, of
the same size, at least kMinPsnr faithful, and transparent where the original is (the colour under it
within the near-lossless step).

NAME.png is replaced by NAME.webp unless the PNG is the smallest. Under fully transparent pixels every
candidate keeps the original colour, which the drawing's filtering blends in at sprite edges. Needs
cwebp, dwebp and pngquant (Debian's webp and pngquant).
"""
import math
import multiprocessing
import os
import subprocess
import sys
import tempfile


kMinPsnr = 40.0  # dB; near-lossless and the palettes chosen measure 43-53 dB on the game's sprites
kNearStep = 4  # the most near-lossless WebP moves a channel


def run(*cmd):
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def lossless_webp(src, out, near=None):
    cmd = ['cwebp', '-quiet', '-lossless', '-exact', '-z', '9', '-metadata', 'none']
    if near is not None:
        cmd += ['-near_lossless', str(near)]
    run(*cmd, src, '-o', out)


def rgba(webp):
    """(width, height, RGBA bytes) of a WebP file, decoded by dwebp."""
    data = subprocess.run(['dwebp', '-quiet', '-pam', webp, '-o', '-'], check=True,
                          stdout=subprocess.PIPE).stdout
    head, _, pixels = data.partition(b'ENDHDR\n')
    fields = dict(line.split(b' ', 1) for line in head.split(b'\n')[1:] if b' ' in line)
    return int(fields[b'WIDTH']), int(fields[b'HEIGHT']), pixels


def psnr(a, b):
    """Peak signal-to-noise ratio of b against a (RGBA): colour errors weighted by how visible the
    pixel is, alpha errors as they are; pixels transparent in both are left out."""
    se, n = 0, 0
    for p in range(0, len(a), 4):
        aa, ab = a[p + 3], b[p + 3]
        if aa == 0 and ab == 0:
            continue
        w = max(aa, ab) / 255
        for c in range(3):
            d = (a[p + c] - b[p + c]) * w
            se += d * d
        d = aa - ab
        se += d * d
        n += 4
    return 99.0 if se == 0 else 10 * math.log10(255 * 255 * n / se)


def shrink(png):
    base = png[:-4]
    with tempfile.TemporaryDirectory() as tmp:
        exact = os.path.join(tmp, 'exact.webp')
        lossless_webp(png, exact)
        w, h, orig = rgba(exact)
        near = os.path.join(tmp, 'near.webp')
        lossless_webp(png, near, 40)
        best, best_size = None, os.path.getsize(png)
        if os.path.getsize(near) < best_size:
            best, best_size = near, os.path.getsize(near)
        quant = os.path.join(tmp, 'quant.png')
        # pngquant answers 99 when the palette cannot reach the quality asked for: no palette then.
        q = subprocess.run(['pngquant', '--quality=95-100', '--speed', '1', '--strip', '--force',
                            '-o', quant, png], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if q.returncode == 0:
            qwebp = os.path.join(tmp, 'quant.webp')
            lossless_webp(quant, qwebp)
            _, _, qpx = rgba(qwebp)
            qpx = bytearray(qpx)
            for p in range(0, len(orig), 4):
                if orig[p + 3] == 0 or qpx[p + 3] == 0:
                    qpx[p:p + 3] = orig[p:p + 3]
                    if orig[p + 3] == 0:
                        qpx[p + 3] = 0
            pam = os.path.join(tmp, 'quant.pam')
            with open(pam, 'wb') as f:
                f.write(b'P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n' % (w, h))
                f.write(bytes(qpx))
            palette = os.path.join(tmp, 'palette.webp')
            lossless_webp(pam, palette)
            _, _, npx = rgba(near)
            if os.path.getsize(palette) < best_size and psnr(orig, bytes(qpx)) >= psnr(orig, npx):
                best, best_size = palette, os.path.getsize(palette)
        if best:
            os.replace(best, base + '.webp')
            os.remove(png)
            return 'palette' if best.endswith('palette.webp') else 'near-lossless'
    return 'png'


def pixels_of(path):
    """(width, height, RGBA) of a PNG or WebP file, every pixel as it is."""
    if path.endswith('.webp'):
        return rgba(path)
    with tempfile.TemporaryDirectory() as tmp:
        exact = os.path.join(tmp, 'exact.webp')
        lossless_webp(path, exact)
        return rgba(exact)


def check(pair):
    """What is wrong with a page sprite against its original ('' when nothing)."""
    orig, folder = pair
    name = os.path.basename(orig)[:-4]
    staged = [os.path.join(folder, name + ext) for ext in ('.webp', '.png')]
    staged = [f for f in staged if os.path.exists(f)]
    if len(staged) != 1:
        return f'{name}: {"missing" if not staged else "both a .png and a .webp"} in {folder}'
    w, h, a = pixels_of(orig)
    w2, h2, b = pixels_of(staged[0])
    if (w, h) != (w2, h2):
        return f'{staged[0]}: {w2}x{h2}, the original is {w}x{h}'
    for p in range(0, len(a), 4):
        if a[p + 3] == 0 and (b[p + 3] != 0 or max(abs(a[p + c] - b[p + c]) for c in range(3)) > kNearStep):
            return (f'{staged[0]}: pixel ({p // 4 % w}, {p // 4 // w}) is {tuple(b[p:p + 4])} where the original '
                    f'is transparent {tuple(a[p:p + 4])}')
    q = psnr(a, b)
    if q < kMinPsnr:
        return f'{staged[0]}: {q:.1f} dB against the original, below {kMinPsnr} dB'
    return ''


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    if sys.argv[1] == '--check':
        if len(sys.argv) < 4:
            print(__doc__, file=sys.stderr)
            return 2
        originals = sorted(os.path.join(sys.argv[2], f) for f in os.listdir(sys.argv[2]) if f.endswith('.png'))
        jobs = int(sys.argv[4]) if len(sys.argv) > 4 else os.cpu_count() or 1
        with multiprocessing.Pool(jobs) as pool:
            faults = [f for f in pool.map(check, [(o, sys.argv[3]) for o in originals]) if f]
        for f in faults:
            print(f'web_sprites.py: {f}', file=sys.stderr)
        print(f'web_sprites.py: {len(originals) - len(faults)} of {len(originals)} page sprites match their originals')
        return 1 if faults else 0
    folder = sys.argv[1]
    jobs = int(sys.argv[2]) if len(sys.argv) > 2 else os.cpu_count() or 1
    pngs = sorted(os.path.join(folder, f) for f in os.listdir(folder) if f.endswith('.png'))
    try:
        with multiprocessing.Pool(jobs) as pool:
            kinds = pool.map(shrink, pngs)
    except subprocess.CalledProcessError as e:
        print(f'web_sprites.py: {" ".join(e.cmd)} failed: {e.stderr.decode(errors="replace").strip()}',
              file=sys.stderr)
        return 1
    counts = {k: kinds.count(k) for k in ('palette', 'near-lossless', 'png')}
    print(f'web_sprites.py: {len(pngs)} sprites: {counts["palette"]} as a palette, '
          f'{counts["near-lossless"]} near-lossless, {counts["png"]} kept as PNG')
    return 0


if __name__ == '__main__':
    sys.exit(main())
