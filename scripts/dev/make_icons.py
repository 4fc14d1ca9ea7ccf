#!/usr/bin/env python3
"""Draws the brand icon (a blue disc with two white waves) as tp.png and a PNG-in-ICO tp.ico."""
import math, struct, zlib, sys, os

def render(size):
    px = bytearray()
    c = size / 2
    for y in range(size):
        px.append(0)
        for x in range(size):
            # 4x supersampling for smooth edges
            r = g = b = a = 0.0
            for sy in range(2):
                for sx in range(2):
                    fx = (x + (sx + 0.5) / 2) / size
                    fy = (y + (sy + 0.5) / 2) / size
                    d = math.hypot(fx - 0.5, fy - 0.5)
                    if d > 0.47:
                        continue
                    t = fy
                    cr, cg, cb = 37 + (14 - 37) * t, 99 + (165 - 99) * t, 235 + (233 - 235) * t
                    for k, base in enumerate((0.42, 0.60)):
                        wave = base + 0.05 * math.sin((fx - 0.15) * 2 * math.pi * 1.5)
                        if abs(fy - wave) < 0.035 and 0.2 < fx < 0.8:
                            cr, cg, cb = 255, 255, 255
                    r += cr; g += cg; b += cb; a += 255
            n = 4
            px += bytes((int(r / max(1, a / 255)), int(g / max(1, a / 255)), int(b / max(1, a / 255)), int(a / n)))
    return px

def png(size):
    raw = render(size)
    def chunk(t, d):
        return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(bytes(raw), 9)) + chunk(b'IEND', b''))

out = sys.argv[1] if len(sys.argv) > 1 else 'assets/images'
p256 = png(256)
with open(os.path.join(out, 'tp.png'), 'wb') as f:
    f.write(p256)
p48 = png(48)
with open(os.path.join(out, 'tp.ico'), 'wb') as f:
    imgs = [(48, p48), (0, p256)]
    f.write(struct.pack('<HHH', 0, 1, len(imgs)))
    off = 6 + 16 * len(imgs)
    for dim, data in imgs:
        f.write(struct.pack('<BBBBHHII', dim, dim, 0, 0, 1, 32, len(data), off))
        off += len(data)
    for _, data in imgs:
        f.write(data)
