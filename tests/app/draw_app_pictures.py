#!/usr/bin/env python3
"""Draws the app's plain pictures that have no artwork of their own (the network-error picture and
the grey button behind "retry" and the crowdfunding confirmation, the hint icons of the upload and
transaction screens)
into resources/images. Plain shapes only: run it again to remake them."""
import math
import os
import struct
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources", "images")


def write_png(name, width, height, pixel):
    rows = []
    for y in range(height):
        row = bytearray([0])
        for x in range(width):
            # Four samples a pixel, for smooth edges.
            acc = [0.0, 0.0, 0.0, 0.0]
            for dx, dy in ((0.25, 0.25), (0.75, 0.25), (0.25, 0.75), (0.75, 0.75)):
                r, g, b, a = pixel(x + dx, y + dy)
                acc[0] += r * a
                acc[1] += g * a
                acc[2] += b * a
                acc[3] += a
            alpha = acc[3] / 4
            if alpha > 0:
                colour = [acc[i] / acc[3] for i in range(3)]
            else:
                colour = [0, 0, 0]
            row += bytes([round(colour[0]), round(colour[1]), round(colour[2]), round(alpha * 255)])
        rows.append(bytes(row))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")
    with open(os.path.join(ROOT, name), "wb") as out:
        out.write(png)


def rounded_box_distance(x, y, w, h, radius):
    """Signed distance from (x, y) to a w x h box with rounded corners (negative inside)."""
    qx = abs(x - w / 2) - (w / 2 - radius)
    qy = abs(y - h / 2) - (h / 2 - radius)
    outside = math.hypot(max(qx, 0), max(qy, 0))
    return outside + min(max(qx, qy), 0) - radius


def button(fill, border):
    size, radius = 40, 8

    def pixel(x, y):
        d = rounded_box_distance(x, y, size, size, radius)
        if d > 0:
            return (0, 0, 0, 0)
        if d > -2:
            return border + (1,)
        return fill + (1,)

    return size, size, pixel


def badge(colour, mark):
    size = 30
    centre = size / 2

    def pixel(x, y):
        if math.hypot(x - centre, y - centre) > centre - 0.5:
            return (0, 0, 0, 0)
        white = (255, 255, 255, 1)
        if mark == "i":
            if math.hypot(x - centre, y - 8.5) < 2.2:
                return white
            if abs(x - centre) < 1.8 and 12 <= y <= 23:
                return white
        else:
            if abs(x - centre) < 1.8 and 6 <= y <= 17.5:
                return white
            if math.hypot(x - centre, y - 22) < 2.2:
                return white
        return colour + (1,)

    return size, size, pixel


def network_error(size):
    """A grey ring with an exclamation mark: what a screen shows when its load failed."""
    centre = size / 2
    grey = (198, 198, 198, 1)
    ring = size * 0.06
    bar = size * 0.045

    def pixel(x, y):
        d = math.hypot(x - centre, y - centre)
        if centre - 1 - ring <= d <= centre - 1:
            return grey
        if abs(x - centre) < bar and size * 0.25 <= y <= size * 0.6:
            return grey
        if math.hypot(x - centre, y - size * 0.72) < bar * 1.3:
            return grey
        return (0, 0, 0, 0)

    return size, size, pixel


PICTURES = {
    "retry_image_icon@2x.png": network_error(120),
    "retry_image_icon_big@2x.png": network_error(150),
    "address_delete_btn_nor@2x.png": button((255, 255, 255), (200, 200, 200)),
    "address_delete_btn_sel@2x.png": button((228, 228, 228), (200, 200, 200)),
    "upload_card_icon_info@2x.png": badge((47, 140, 240), "i"),
    "upload_card_icon_warning@2x.png": badge((240, 34, 22), "!"),
}

if __name__ == "__main__":
    for name, (width, height, pixel) in PICTURES.items():
        write_png(name, width, height, pixel)
        print("wrote", name)
