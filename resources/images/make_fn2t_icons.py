#!/usr/bin/env python3
"""Draws the two 16 x 16 match icons of the template dialog: a green disc with a white tick
(the template fits) and a red disc with a white cross (it does not). Standard library only;
run it in this folder to remake FN2T_OK.png and FN2T_NOT_OK.png."""
import math
import struct
import zlib

SIZE = 16
SUB = 8  # samples per pixel side, for smooth edges


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def draw(disc, edge, strokes):
    rows = []
    for y in range(SIZE):
        row = bytearray()
        for x in range(SIZE):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SUB):
                for sx in range(SUB):
                    px = x + (sx + 0.5) / SUB
                    py = y + (sy + 0.5) / SUB
                    r = math.hypot(px - 8, py - 8)
                    if r > 7.5:
                        continue
                    if any(segment_distance(px, py, *s) <= 1.1 for s in strokes):
                        colour = (255, 255, 255)
                    elif r > 6.7:
                        colour = edge
                    else:
                        colour = disc
                    for i in range(3):
                        acc[i] += colour[i]
                    acc[3] += 1
            n = acc[3]
            if n == 0:
                row += bytes(4)
            else:
                row += bytes([round(acc[0] / n), round(acc[1] / n), round(acc[2] / n), round(255 * n / SUB / SUB)])
        rows.append(row)
    return rows


def png(rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(r) for r in rows)
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


tick = [(4.3, 8.4, 6.9, 11.0), (6.9, 11.0, 11.8, 5.2)]
cross = [(5.2, 5.2, 10.8, 10.8), (10.8, 5.2, 5.2, 10.8)]
with open("FN2T_OK.png", "wb") as f:
    f.write(png(draw((46, 160, 67), (30, 120, 48), tick)))
with open("FN2T_NOT_OK.png", "wb") as f:
    f.write(png(draw((214, 57, 48), (170, 38, 32), cross)))
