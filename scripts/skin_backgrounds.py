#!/usr/bin/env python3
# Writes the background pictures of the skin frame: python3 scripts/skin_backgrounds.py data/skin/common
import math, struct, zlib, sys, os

W, H = 800, 512

def png(path, pixel):
    raw = bytearray()
    for y in range(H):
        raw.append(1)  # Sub filter: smooth gradients compress well
        prev = (0, 0, 0)
        for x in range(W):
            r, g, b = pixel(x / (W - 1), y / (H - 1), x, y)
            r = max(0, min(255, int(r + 0.5))); g = max(0, min(255, int(g + 0.5))); b = max(0, min(255, int(b + 0.5)))
            raw += bytes(((r - prev[0]) & 255, (g - prev[1]) & 255, (b - prev[2]) & 255))
            prev = (r, g, b)
    def chunk(t, d):
        c = struct.pack('>I', len(d)) + t + d
        return c + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
    data = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', W, H, 8, 2, 0, 0, 0))
    data += chunk(b'IDAT', zlib.compress(bytes(raw), 9)) + chunk(b'IEND', b'')
    open(path, 'wb').write(data)
    print(path, len(data))

def hexrgb(h):
    return tuple(int(h[i:i + 2], 16) for i in (1, 3, 5))

def lerp(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))

def stops(t, points):
    for (t0, c0), (t1, c1) in zip(points, points[1:]):
        if t <= t1:
            return lerp(c0, c1, 0 if t1 == t0 else (t - t0) / (t1 - t0))
    return points[-1][1]

def glow(u, v, cx, cy, r, colour, strength):
    d = math.hypot((u - cx) * W / H, v - cy) / r
    k = max(0.0, 1.0 - d) ** 2 * strength
    return tuple(c * k for c in colour)

def add(a, b):
    return tuple(x + y for x, y in zip(a, b))

def dither(x, y):
    # An ordered 4x4 dither of a fraction of a step against banding.
    m = (0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5)[(y & 3) * 4 + (x & 3)]
    return (m / 16.0 - 0.5) * 0.9

def base(u, v, points):
    return stops((u + v) / 2, points)

out = sys.argv[1]
os.makedirs(out + '/skin', exist_ok=True)

default = [(0, hexrgb('#10131a')), (0.55, hexrgb('#151923')), (1, hexrgb('#1b1f2b'))]

def make(name, f):
    png(f'{out}/{name}', lambda u, v, x, y: tuple(c + dither(x, y) for c in f(u, v)))

make('background.png', lambda u, v: base(u, v, default))
make('skin/ember.png', lambda u, v: add(base(u, v, [(0, hexrgb('#120d10')), (1, hexrgb('#1a1216'))]),
                                       glow(u, v, 0.18, 0.95, 0.9, (232, 52, 78), 0.45)))
make('skin/ocean.png', lambda u, v: add(base(u, v, [(0, hexrgb('#08111c')), (1, hexrgb('#0d1a2b'))]),
                                       glow(u, v, 0.8, 0.15, 1.0, (0, 153, 255), 0.28)))
make('skin/aurora.png', lambda u, v: add(add(base(u, v, [(0, hexrgb('#0a1114')), (1, hexrgb('#101a1d'))]),
                                            glow(u, v, 0.3, 0.2, 0.8, (40, 220, 160), 0.22)),
                                        glow(u, v, 0.85, 0.75, 0.7, (110, 80, 230), 0.22)))
make('skin/dusk.png', lambda u, v: add(stops(v, [(0, hexrgb('#1a1026')), (0.7, hexrgb('#22142a')), (1, hexrgb('#2c1a1c'))]),
                                      glow(u, v, 0.5, 1.05, 0.8, (245, 140, 60), 0.30)))
make('skin/forest.png', lambda u, v: add(base(u, v, [(0, hexrgb('#0b130e')), (1, hexrgb('#121c15'))]),
                                        glow(u, v, 0.75, 0.3, 0.9, (120, 200, 90), 0.16)))
make('skin/carbon.png', lambda u, v: tuple(c * (1.0 + 0.10 * (1 if (int(u * W + v * H) // 6) % 2 else -1))
                                            for c in base(u, v, [(0, hexrgb('#16181d')), (1, hexrgb('#1e2127'))])))
