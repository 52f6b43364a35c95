#!/usr/bin/env python3
"""Draws the social SDK's pictures (platform icons, menu and compose parts) into
resources/images/OrbitraSource.bundle. Plain shapes only: run it again to remake them."""
import math
import os
import struct
import sys
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources", "images",
                    "OrbitraSource.bundle")


def write_png(path, width, height, pixel):
    rows = []
    for y in range(height):
        row = bytearray([0])
        for x in range(width):
            r, g, b, a = pixel(x + 0.5, y + 0.5)
            row += bytes([int(r), int(g), int(b), int(a)])
        rows.append(bytes(row))
    raw = b"".join(rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png)


def coverage(d):
    """Anti-aliased coverage of a signed distance (negative inside)."""
    return max(0.0, min(1.0, 0.5 - d))


def rounded_rect(x, y, w, h, r):
    qx = abs(x - w / 2) - (w / 2 - r)
    qy = abs(y - h / 2) - (h / 2 - r)
    outside = math.hypot(max(qx, 0), max(qy, 0))
    return outside + min(max(qx, qy), 0) - r


def over(top, bottom):
    ta = top[3] / 255.0
    ba = bottom[3] / 255.0
    a = ta + ba * (1 - ta)
    if a == 0:
        return (0, 0, 0, 0)
    c = [(top[i] * ta + bottom[i] * ba * (1 - ta)) / a for i in range(3)]
    return (c[0], c[1], c[2], a * 255)


def with_alpha(colour, alpha):
    return (colour[0], colour[1], colour[2], colour[3] * alpha)


# Each platform: a tile colour and a mark drawn in white.
PLATFORMS = {
    "sinaweibo": ((230, 22, 45), "eye"),
    "qqweibo": ((41, 128, 185), "wave"),
    "qqdenglu": ((245, 190, 30), "star"),
    "renren": ((0, 94, 172), "person"),
    "kaixin": ((232, 76, 61), "smile"),
    "weixin_session": ((62, 180, 74), "bubbles"),
    "weixin_timeline": ((46, 160, 110), "ring"),
    "qqfriend": ((18, 150, 219), "person"),
    "sms": ((76, 217, 100), "bubble"),
    "email": ((0, 122, 255), "envelope"),
    "copy": ((142, 142, 147), "link"),
    "multi": ((255, 149, 0), "grid"),
}


def mark_distance(kind, x, y, s):
    """Signed distance of the white mark in a tile of size s."""
    cx, cy = s / 2, s / 2
    u, v = x - cx, y - cy
    if kind == "eye":
        return max(math.hypot(u, v * 1.6) - s * 0.3, -(math.hypot(u, v) - s * 0.09))
    if kind == "wave":
        return abs(v - math.sin(u / s * 9) * s * 0.12) - s * 0.06
    if kind == "star":
        a = math.atan2(v, u)
        r = s * (0.2 + 0.11 * math.cos(5 * a))
        return math.hypot(u, v) - r
    if kind == "person":
        head = math.hypot(u, v + s * 0.12) - s * 0.12
        body = max(math.hypot(u, (v - s * 0.25) * 1.3) - s * 0.24, -(v - s * 0.05))
        return min(head, body)
    if kind == "smile":
        ring = abs(math.hypot(u, v) - s * 0.24) - s * 0.04
        eyes = min(math.hypot(u - s * 0.09, v + s * 0.06), math.hypot(u + s * 0.09, v + s * 0.06)) - s * 0.04
        return min(ring, eyes)
    if kind == "bubbles":
        return min(math.hypot((u + s * 0.07) / 1.2, v + s * 0.05) - s * 0.17,
                   math.hypot((u - s * 0.11) / 1.2, v - s * 0.09) - s * 0.13)
    if kind == "ring":
        return abs(math.hypot(u, v) - s * 0.22) - s * 0.06
    if kind == "bubble":
        return min(math.hypot(u / 1.3, v) - s * 0.2, max(abs(u + s * 0.12) - s * 0.05, abs(v - s * 0.2) - s * 0.06))
    if kind == "envelope":
        box = abs(rounded_rect(x - s * 0.2, y - s * 0.28, s * 0.6, s * 0.44, s * 0.04)) - s * 0.035
        flap = abs(abs(u) * 0.7 + (v + s * 0.02)) - s * 0.03
        return min(box, max(flap, v - s * 0.05, abs(u) - s * 0.3))
    if kind == "link":
        a = abs(rounded_rect(x - s * 0.2, y - s * 0.36, s * 0.36, s * 0.18, s * 0.09)) - s * 0.035
        b = abs(rounded_rect(x - s * 0.44, y - s * 0.46, s * 0.36, s * 0.18, s * 0.09)) - s * 0.035
        return min(a, b)
    if kind == "grid":
        du = (u % (s * 0.2)) - s * 0.1
        dv = (v % (s * 0.2)) - s * 0.1
        inside = max(abs(u), abs(v)) - s * 0.24
        return max(max(abs(du), abs(dv)) - s * 0.07, inside)
    return 1


def icon(platform, tone, path, size=40):
    colour, kind = PLATFORMS[platform]
    if tone == "gray":
        grey = sum(colour) / 3 * 0.55 + 100
        colour = (grey, grey, grey)
    elif tone == "night":
        colour = tuple(c * 0.7 for c in colour)

    def pixel(x, y):
        tile = coverage(rounded_rect(x, y, size, size, size * 0.22))
        mark = coverage(mark_distance(kind, x, y, size))
        white = (255, 255, 255, 255 * mark * tile)
        return over(white, (colour[0], colour[1], colour[2], 255 * tile))

    write_png(path, size, size, pixel)


def solid(path, w, h, colour):
    write_png(path, w, h, lambda x, y: colour)


def button(path, w, h, fill, border):
    def pixel(x, y):
        d = rounded_rect(x, y, w, h, 5)
        inner = coverage(d + 1)
        edge = coverage(d) - inner
        return over(with_alpha(border, edge), with_alpha(fill, inner)) if edge > 0 else with_alpha(fill, inner)

    write_png(path, w, h, pixel)


def main():
    for platform in PLATFORMS:
        icon(platform, "", os.path.join(ROOT, "platform_icon", "VRSocialSharePlatformIcon_%s.png" % platform))
        icon(platform, "gray", os.path.join(ROOT, "platform_icon", "VRSocialSharePlatformIcon_%s_gray.png" % platform))
        icon(platform, "night", os.path.join(ROOT, "platform_icon", "VRSocialSharePlatformIcon_%s_night.png" % platform))
    menu = os.path.join(ROOT, "sharemenu")
    write_png(os.path.join(menu, "VRSocialShareMenuSide.png"), 4, 5,
              lambda x, y: (200, 200, 200, 255 * (0.15 + 0.12 * y)))
    solid(os.path.join(menu, "VRSocialShareMenuFooter_light.png"), 4, 64, (239, 239, 241, 255))
    solid(os.path.join(menu, "VRSocialShareMenuFooter.png"), 4, 64, (232, 232, 235, 255))
    button(os.path.join(menu, "VRSocialShareMenuCancel_light_normal.png"), 12, 42, (255, 255, 255, 255),
           (205, 205, 210, 255))
    button(os.path.join(menu, "VRSocialShareMenuCancel_light_selected.png"), 12, 42, (226, 226, 230, 255),
           (190, 190, 196, 255))
    button(os.path.join(menu, "VRSocialShareMenuCancel_dark_normal.png"), 12, 42, (60, 60, 64, 255), (80, 80, 86, 255))
    button(os.path.join(menu, "VRSocialShareMenuCancel_dark_selected.png"), 12, 42, (40, 40, 44, 255),
           (80, 80, 86, 255))
    write_png(os.path.join(menu, "VRSocialShareMenuSplitLine_light.png"), 4, 2,
              lambda x, y: (222, 222, 226, 255) if y < 1 else (255, 255, 255, 255))
    write_png(os.path.join(menu, "VRSocialShareMenuSplitLine_dark.png"), 4, 2,
              lambda x, y: (30, 30, 30, 255) if y < 1 else (70, 70, 70, 255))
    pad = os.path.join(ROOT, "sharemenu_ipad")
    write_png(os.path.join(pad, "VRSocialShareMenuSplitLine_light.png"), 4, 2, lambda x, y: (222, 222, 226, 255))
    write_png(os.path.join(pad, "VRSocialShareMenuSplitLine_dark.png"), 4, 2, lambda x, y: (60, 60, 60, 255))
    for tone, colour in (("light", (90, 90, 96)), ("dark", (170, 170, 176))):
        write_png(os.path.join(pad, "VRSocialShareIcon_%s.png" % tone), 19, 17, lambda x, y, c=colour: with_alpha(
            (c[0], c[1], c[2], 255), coverage(min(math.hypot(x - 4, y - 9) - 3, math.hypot(x - 15, y - 4) - 3,
                                                  math.hypot(x - 15, y - 14) - 3,
                                                  abs((y - 9) - (x - 4) * -0.45) - 1 if 4 < x < 15 and y < 9.5 else 9,
                                                  abs((y - 9) - (x - 4) * 0.45) - 1 if 4 < x < 15 and y >= 8.5 else 9))))
    common = os.path.join(ROOT, "common")
    write_png(os.path.join(common, "VRSocialAuthSplitLine.png"), 4, 2,
              lambda x, y: (214, 214, 218, 255) if y < 1 else (250, 250, 250, 255))
    write_png(os.path.join(common, "VRSocialAuthGoBack.png"), 50, 28, lambda x, y: with_alpha(
        (0, 122, 255, 255), coverage(min(abs((y - 14) - (x - 12)) * 0.7 - 1.2 if 12 <= x <= 21 and y >= 14 else 9,
                                         abs((y - 14) + (x - 12)) * 0.7 - 1.2 if 12 <= x <= 21 and y <= 14 else 9))))
    edit = os.path.join(ROOT, "editmodal")
    button(os.path.join(edit, "VRSocialShareEditInput_bg.png"), 12, 12, (255, 255, 255, 255), (208, 208, 214, 255))
    button(os.path.join(edit, "VRSocialShareEditPlatform_bg.png"), 12, 12, (255, 255, 255, 255), (208, 208, 214, 255))
    button(os.path.join(edit, "VRSocialShareEditPic_bg.png"), 12, 12, (0, 0, 0, 0), (200, 200, 206, 255))
    write_png(os.path.join(edit, "VRSocialShareEditDefaultImage.png"), 63, 78, lambda x, y: (236, 236, 240, 255))
    write_png(os.path.join(edit, "VRSocialShareEditImageAdd.png"), 20, 20, lambda x, y: over(
        with_alpha((255, 255, 255, 255), coverage(min(max(abs(x - 10) - 1.2, abs(y - 10) - 5),
                                                       max(abs(y - 10) - 1.2, abs(x - 10) - 5)))),
        with_alpha((160, 160, 166, 255), coverage(math.hypot(x - 10, y - 10) - 9))))
    write_png(os.path.join(edit, "VRSocialShareEditImageSelected.png"), 20, 20, lambda x, y: over(
        with_alpha((255, 255, 255, 255), coverage(min(abs((y - 11) + (x - 8)) * 0.7 - 1.1 if 5 <= x <= 8.5 else 9,
                                                       abs((y - 11) - (x - 8) * 1.2) * 0.6 - 1.1 if 8 <= x <= 15 else 9))),
        with_alpha((52, 199, 89, 255), coverage(math.hypot(x - 10, y - 10) - 9))))
    write_png(os.path.join(edit, "VRSocialShareEditCellLine.png"), 6, 2,
              lambda x, y: (226, 226, 230, 255) if y < 1 else (255, 255, 255, 255))
    for name, colour in (("Open", (79, 130, 176)), ("Close", (170, 170, 170))):
        write_png(os.path.join(edit, "VRSocialShareEditLocation%s.png" % name), 10, 12, lambda x, y, c=colour: with_alpha(
            (c[0], c[1], c[2], 255),
            coverage(max(min(math.hypot(x - 5, y - 4.5) - 4, max(abs(x - 5) - (11 - y) * 0.45, 4.5 - y)),
                         -(math.hypot(x - 5, y - 4.5) - 1.6)))))
    # The switch: a strip twice the control's width (on half green, off half grey), a knob, a frame.
    write_png(os.path.join(edit, "VRSocialShareEditSwitchBackground.png"), 128, 28,
              lambda x, y: (76, 217, 100, 255) if x < 37 else (229, 229, 234, 255))
    # The knob rule (knob x = strip x + control width - knob width + 37) puts the knob's left edge 37
    # points left of the control when off: the disc sits 37 points into a 102-point picture, so it
    # rests at the left end when off and at the right end (strip at -36) when on.
    write_png(os.path.join(edit, "VRSocialShareEditSwitch.png"), 102, 28, lambda x, y: over(
        with_alpha((255, 255, 255, 255), coverage(math.hypot(x - 51, y - 14) - 12.5)),
        with_alpha((0, 0, 0, 40), coverage(math.hypot(x - 51, y - 14.8) - 13.4))))
    write_png(os.path.join(edit, "VRSocialShareEditSwitchFrame.png"), 64, 28, lambda x, y: with_alpha(
        (200, 200, 206, 255), coverage(abs(rounded_rect(x, y, 64, 28, 14)) - 0.5)))


if __name__ == "__main__":
    sys.exit(main())
