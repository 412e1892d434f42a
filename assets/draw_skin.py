#!/usr/bin/env python3
"""Draws the default skin into assets/ui/.

Standard library only. Every image is computed from geometry, so a run
always writes the same bytes. Run: python3 assets/draw_skin.py [out_dir]
"""
import math
import os
import struct
import sys

MAGENTA = (255, 0, 255)  # key colour: cut out of the window region

# Palette. The title band carries white text; the body carries black text
# and the button captions (RGB 4, 91, 123).
BAND_TOP = (50, 142, 172)
BAND_BOTTOM = (40, 126, 156)
BAND_EDGE = (28, 98, 124)
BODY = (246, 247, 249)
BODY_EDGE = (150, 166, 178)
BAND_HEIGHT = 24
CORNER_RADIUS = 6.0
SUPER = 4  # samples per pixel along each axis


# ---------------------------------------------------------------- images

class Image:
    """RGBA pixels, top row first; channels are floats 0..255, alpha 0..1."""

    def __init__(self, width, height, fill=(0, 0, 0), alpha=1.0):
        self.width = width
        self.height = height
        self.px = [[(fill[0], fill[1], fill[2], alpha) for _ in range(width)]
                   for _ in range(height)]

    def set(self, x, y, rgb, alpha=1.0):
        self.px[y][x] = (rgb[0], rgb[1], rgb[2], alpha)

    def blend(self, x, y, rgb, cover):
        """Paints rgb over the pixel with coverage 0..1 (source-over)."""
        if cover <= 0.0:
            return
        r, g, b, a = self.px[y][x]
        out_a = cover + a * (1.0 - cover)
        if out_a <= 0.0:
            return
        mix = [(rgb[i] * cover + (r, g, b)[i] * a * (1.0 - cover)) / out_a for i in range(3)]
        self.px[y][x] = (mix[0], mix[1], mix[2], out_a)

    def crop(self, x0, y0, w, h):
        out = Image(w, h)
        out.px = [row[x0:x0 + w] for row in self.px[y0:y0 + h]]
        return out

    def paste(self, other, x0, y0):
        for y in range(other.height):
            self.px[y0 + y][x0:x0 + other.width] = other.px[y]


def hstrip(frames):
    """Frames of equal size side by side."""
    w, h = frames[0].width, frames[0].height
    out = Image(w * len(frames), h)
    for i, f in enumerate(frames):
        out.paste(f, i * w, 0)
    return out


def byte(v):
    return max(0, min(255, int(round(v))))


def mix(c0, c1, t):
    return tuple(c0[i] + (c1[i] - c0[i]) * t for i in range(3))


def write_bmp(path, img):
    """24-bit uncompressed bottom-up BMP; alpha is ignored."""
    row_size = (img.width * 3 + 3) & ~3
    pad = b"\0" * (row_size - img.width * 3)
    body = bytearray()
    for y in range(img.height - 1, -1, -1):
        for r, g, b, _ in img.px[y]:
            body += bytes((byte(b), byte(g), byte(r)))
        body += pad
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(body), 0, 0, 14 + 40)
    info = struct.pack("<IiiHHIIiiII", 40, img.width, img.height, 1, 24, 0,
                       len(body), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + bytes(body))


def icon_entry_bits(img):
    """BITMAPINFOHEADER, 32-bit BGRA colour rows and the AND mask, bottom-up."""
    w, h = img.width, img.height
    colour = bytearray()
    mask = bytearray()
    mask_row = ((w + 31) // 32) * 4
    for y in range(h - 1, -1, -1):
        bits = bytearray(mask_row)
        for x, (r, g, b, a) in enumerate(img.px[y]):
            alpha = byte(a * 255)
            if alpha == 0:
                colour += b"\0\0\0\0"
            else:
                colour += bytes((byte(b), byte(g), byte(r), alpha))
            if alpha < 128:  # transparent for mask-only drawing
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    info = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0,
                       len(colour) + len(mask), 0, 0, 0, 0)
    return info + bytes(colour) + bytes(mask)


def write_ico(path, images):
    """An .ico file holding the images in the order given."""
    blobs = [icon_entry_bits(img) for img in images]
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for img, blob in zip(images, blobs):
        out += struct.pack("<BBBBHHII", img.width % 256, img.height % 256, 0, 0, 1, 32,
                           len(blob), offset)
        offset += len(blob)
    for blob in blobs:
        out += blob
    with open(path, "wb") as f:
        f.write(bytes(out))


# -------------------------------------------------------------- geometry
# Shapes are functions (x, y) -> True when the point is inside, in pixel
# units of the image being drawn. coverage() supersamples them.

def coverage(shape, x, y):
    n = 0
    for j in range(SUPER):
        for i in range(SUPER):
            if shape(x + (i + 0.5) / SUPER, y + (j + 0.5) / SUPER):
                n += 1
    return n / (SUPER * SUPER)


def fill_shape(img, shape, colour_at, opacity=1.0):
    """Paints shape; colour_at(x, y) gives the colour of each pixel."""
    for y in range(img.height):
        for x in range(img.width):
            c = coverage(shape, x, y)
            if c > 0.0:
                img.blend(x, y, colour_at(x, y), c * opacity)


def rounded_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        if x < x0 or x > x1 or y < y0 or y > y1:
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def seg_dist(x, y, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy) if (dx or dy) else 0.0
    t = max(0.0, min(1.0, t))
    return math.hypot(x - (ax + t * dx), y - (ay + t * dy))


def capsule(ax, ay, bx, by, r):
    return lambda x, y: seg_dist(x, y, ax, ay, bx, by) <= r


def tapered(ax, ay, ra, bx, by, rb):
    """A stroke from a to b whose radius goes from ra to rb."""
    def inside(x, y):
        dx, dy = bx - ax, by - ay
        t = ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)
        t = max(0.0, min(1.0, t))
        return math.hypot(x - (ax + t * dx), y - (ay + t * dy)) <= ra + (rb - ra) * t
    return inside


def arc(cx, cy, radius, start_deg, end_deg, half_width):
    """A round-capped stroke along a circle, angles clockwise on screen."""
    a0, a1 = math.radians(start_deg), math.radians(end_deg)
    ends = [(cx + radius * math.cos(a), cy + radius * math.sin(a)) for a in (a0, a1)]

    def inside(x, y):
        ang = math.atan2(y - cy, x - cx)
        while ang < a0:
            ang += 2 * math.pi
        if ang <= a1:
            return abs(math.hypot(x - cx, y - cy) - radius) <= half_width
        return any(math.hypot(x - ex, y - ey) <= half_width for ex, ey in ends)
    return inside


def cross(cx, cy, d, r):
    """An x of two round-capped strokes reaching d from the centre."""
    return union(capsule(cx - d, cy - d, cx + d, cy + d, r),
                 capsule(cx - d, cy + d, cx + d, cy - d, r))


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def convex(points):
    """Inside test of a convex polygon given clockwise on screen."""
    n = len(points)

    def inside(x, y):
        for i in range(n):
            ax, ay = points[i]
            bx, by = points[(i + 1) % n]
            if (bx - ax) * (y - ay) - (by - ay) * (x - ax) < 0:
                return False
        return True
    return inside


def polygon_rounded(points, r):
    """Convex polygon (clockwise on screen) with its corners rounded by r:
    the polygon shrunk by r, grown back by r."""
    n = len(points)
    lines = []
    for i in range(n):
        ax, ay = points[i]
        bx, by = points[(i + 1) % n]
        ex, ey = bx - ax, by - ay
        ln = math.hypot(ex, ey)
        nx, ny = ey / ln, -ex / ln  # outward normal
        lines.append((ax - nx * r, ay - ny * r, ex, ey))
    core = []
    for i in range(n):
        ax, ay, ex, ey = lines[i - 1]
        bx, by, fx, fy = lines[i]
        t = ((bx - ax) * fy - (by - ay) * fx) / (ex * fy - ey * fx)
        core.append((ax + t * ex, ay + t * ey))
    core_inside = convex(core)

    def inside(x, y):
        if core_inside(x, y):
            return True
        return any(seg_dist(x, y, *core[i], *core[(i + 1) % n]) <= r for i in range(n))
    return inside


# ----------------------------------------------------------------- frame

def band_colour(y):
    """Colour of the title band on window row y (0 is the top border)."""
    return mix(BAND_TOP, BAND_BOTTOM, max(0, y - 1) / (BAND_HEIGHT - 2))


def draw_window(w, h):
    """The whole skinned window at w x h: band, body, border, cut corners."""
    img = Image(w, h, fill=MAGENTA, alpha=0.0)
    outer = rounded_rect(0, 0, w, h, CORNER_RADIUS)
    inner = rounded_rect(1, 1, w - 1, h - 1, CORNER_RADIUS - 1)
    for y in range(h):
        in_band = y < BAND_HEIGHT
        fill = band_colour(y) if in_band else BODY
        edge = BAND_EDGE if in_band else BODY_EDGE
        if y == BAND_HEIGHT - 1:
            fill = mix(BAND_BOTTOM, BAND_EDGE, 0.5)  # crisp lower edge of the band
        for x in range(w):
            c_out = coverage(outer, x, y)
            if c_out < 0.5:
                img.set(x, y, MAGENTA)
                continue
            c_in = coverage(inner, x, y)
            img.set(x, y, mix(edge, fill, c_in / c_out))
    return img


def frame_parts():
    """The nine parts, cut from one drawn window; edges and centre tile."""
    win = draw_window(64, 64)
    b = BAND_HEIGHT
    return {
        "msg-tl": win.crop(0, 0, 8, b),
        "msg-tm": win.crop(24, 0, 16, b),
        "msg-tr": win.crop(56, 0, 8, b),
        "msg-cl": win.crop(0, b, 4, 16),
        "msg-cm": win.crop(24, b, 16, 16),
        "msg-cr": win.crop(60, b, 4, 16),
        "msg-bl": win.crop(0, 56, 8, 8),
        "msg-bm": win.crop(24, 56, 16, 8),
        "msg-br": win.crop(56, 56, 8, 8),
    }


# --------------------------------------------------------------- buttons

BUTTON_W, BUTTON_H = 76, 26


def push_button(face_top, face_bottom, edge, sunk=False):
    img = Image(BUTTON_W, BUTTON_H, fill=BODY)
    w, h = BUTTON_W, BUTTON_H
    fill_shape(img, rounded_rect(0, 0, w, h, 3.5), lambda x, y: edge)
    fill_shape(img, rounded_rect(1, 1, w - 1, h - 1, 2.5),
               lambda x, y: mix(face_top, face_bottom, y / (h - 1)))
    if sunk:  # a soft inner shadow along the top
        fill_shape(img, lambda x, y: 1 <= y < 2.5 and 2 <= x < w - 2,
                   lambda x, y: mix(face_top, edge, 0.25))
    return img


def button_strip():
    """Normal, hover, pressed; opaque on the body colour, with no key colour."""
    normal = push_button((255, 255, 255), (238, 241, 244), (172, 186, 197))
    hover = push_button((230, 245, 251), (210, 236, 247), (50, 142, 172))
    pressed = push_button((203, 228, 239), (213, 234, 243), (30, 108, 136), sunk=True)
    return hstrip([normal, hover, pressed])


# The close button's strip is opaque: cutting a strip into frames turns
# key-coloured pixels black, so its background is the band it sits on.
CLOSE_W, CLOSE_H = 44, 22
CLOSE_TOP = 1  # the windows place the close button at y = 1 of the band


def close_frame(face, glyph, glyph_alpha):
    img = Image(CLOSE_W, CLOSE_H)
    for y in range(CLOSE_H):
        for x in range(CLOSE_W):
            img.set(x, y, band_colour(CLOSE_TOP + y))
    if face:
        fill_shape(img, rounded_rect(0, 0, CLOSE_W, CLOSE_H, 3.0), lambda x, y: face)
    fill_shape(img, cross(CLOSE_W / 2, CLOSE_H / 2, 4.6, 0.85), lambda x, y: glyph, glyph_alpha)
    return img


def close_strip():
    white = (255, 255, 255)
    normal = close_frame(None, (226, 240, 245), 1.0)
    hover = close_frame((220, 62, 62), white, 1.0)
    pressed = close_frame((178, 40, 40), white, 1.0)
    disabled = close_frame(None, (226, 240, 245), 0.4)
    return hstrip([normal, hover, pressed, disabled])


# ----------------------------------------------------------------- icons

def round_badge(size, top, bottom, glyph_shape, glyph_colour):
    """A shaded disc with a glyph; geometry is given in units of the size."""
    img = Image(size, size, alpha=0.0)
    s = float(size)
    rim = mix(bottom, (0, 0, 0), 0.18)
    fill_shape(img, circle(s / 2, s / 2, s * 0.47), lambda x, y: rim)
    fill_shape(img, circle(s / 2, s / 2, s * 0.47 - max(1.0, s / 32)),
               lambda x, y: mix(top, bottom, y / s))
    fill_shape(img, glyph_shape(s), lambda x, y: glyph_colour)
    return img


def cross_glyph(s):
    return cross(s / 2, s / 2, s * 0.17, s * 0.058)


def info_glyph(s):
    c = s / 2
    return union(circle(c, s * 0.30, s * 0.068),
                 capsule(c, s * 0.46, c, s * 0.72, s * 0.058))


def question_glyph(s):
    c = s / 2
    return union(arc(c, s * 0.39, s * 0.135, -180.0, 50.0, s * 0.058),
                 capsule(c + s * 0.135 * math.cos(math.radians(50)),
                         s * 0.39 + s * 0.135 * math.sin(math.radians(50)),
                         c, s * 0.58, s * 0.058),
                 capsule(c, s * 0.58, c, s * 0.60, s * 0.058),
                 circle(c, s * 0.745, s * 0.068))


def warning_icon(size):
    img = Image(size, size, alpha=0.0)
    s = float(size)
    tri = [(s * 0.5, s * 0.04), (s * 0.99, s * 0.93), (s * 0.01, s * 0.93)]
    edge = (196, 128, 0)
    fill_shape(img, polygon_rounded(tri, s * 0.09), lambda x, y: edge)
    inner = [(s * 0.5, s * 0.04 + s * 0.045), (s * 0.99 - s * 0.04, s * 0.93 - s * 0.022),
             (s * 0.01 + s * 0.04, s * 0.93 - s * 0.022)]
    fill_shape(img, polygon_rounded(inner, s * 0.07),
               lambda x, y: mix((255, 206, 64), (246, 170, 18), y / s))
    ink = (58, 40, 0)
    c = s / 2
    mark = union(tapered(c, s * 0.34, s * 0.064, c, s * 0.63, s * 0.047),
                 circle(c, s * 0.77, s * 0.064))
    fill_shape(img, mark, lambda x, y: ink)
    return img


ICON_SIZES = (48, 32, 16)  # the windows ask for 48 x 48


def message_icons():
    white = (255, 255, 255)
    red = ((236, 86, 80), (200, 38, 38))
    blue_q = ((66, 146, 226), (24, 100, 190))
    blue_i = ((56, 134, 220), (20, 90, 178))
    return {
        "error": [round_badge(n, red[0], red[1], cross_glyph, white) for n in ICON_SIZES],
        "warning": [warning_icon(n) for n in ICON_SIZES],
        "select": [round_badge(n, blue_q[0], blue_q[1], question_glyph, white) for n in ICON_SIZES],
        "info": [round_badge(n, blue_i[0], blue_i[1], info_glyph, white) for n in ICON_SIZES],
    }


def delete_icon(disc, glyph):
    """16 x 16: the progress list draws it at that size on its rows."""
    img = Image(16, 16, alpha=0.0)
    if disc:
        fill_shape(img, circle(8, 8, 7.5), lambda x, y: disc)
    fill_shape(img, cross(8, 8, 3.0, 0.85), lambda x, y: glyph)
    return img


def delete_icons():
    white = (255, 255, 255)
    return {
        "del": delete_icon(None, (120, 128, 136)),
        "del1": delete_icon((220, 62, 62), white),
        "del2": delete_icon((178, 40, 40), white),
    }


# ---------------------------------------------------------- progress bars

BAR_W, BAR_H = 100, 10
ROW_BG = (250, 250, 250)  # between the list's row colours, for the corner pixels


def progress_bar(edge, top, bottom):
    img = Image(BAR_W, BAR_H, fill=ROW_BG)
    fill_shape(img, rounded_rect(0, 0, BAR_W, BAR_H, 2.0), lambda x, y: edge)
    fill_shape(img, rounded_rect(1, 1, BAR_W - 1, BAR_H - 1, 1.0),
               lambda x, y: mix(top, bottom, (y - 1) / (BAR_H - 3)))
    return img


# ------------------------------------------------------------ scroll bar
# 240 x 48 in 16 x 16 cells. Row 0 vertical bar, row 16 horizontal bar,
# row 32 the size boxes. Per row: first arrow x 0..63, second arrow
# 64..127, thumb 128..175, grip 176..223, channel 224 (states normal, hot,
# pressed, and for the arrows a fourth, disabled cell).

TRACK = (241, 242, 244)
TRACK_EDGE = (226, 229, 232)
THUMB = ((196, 201, 206), (166, 173, 180), (128, 137, 146))
ARROW_BG = (TRACK, (226, 230, 234), (196, 203, 210), TRACK)
ARROW_INK = ((120, 128, 136), (70, 78, 86), (40, 46, 52), (196, 200, 204))


def track_cell(vertical):
    """16 x 16 of channel; its edge line faces the scrolled content."""
    img = Image(16, 16, fill=TRACK)
    for i in range(16):
        if vertical:
            img.set(0, i, TRACK_EDGE)
        else:
            img.set(i, 0, TRACK_EDGE)
    return img


def transpose(img):
    out = Image(img.height, img.width)
    for y in range(img.height):
        for x in range(img.width):
            out.px[x][y] = img.px[y][x]
    return out


def arrow_cell(vertical, first, state):
    """Drawn as a vertical-bar cell, then turned for the horizontal bar."""
    img = track_cell(True)
    bg = ARROW_BG[state]
    if state in (1, 2):
        fill_shape(img, rounded_rect(2, 1, 15, 15, 2.0), lambda x, y: bg)
    tip, base = (5.6, 10.4) if first else (10.4, 5.6)
    ink = ARROW_INK[state]
    chevron = union(capsule(5.0, base, 8.5, tip, 0.8), capsule(8.5, tip, 12.0, base, 0.8))
    fill_shape(img, chevron, lambda x, y: ink)
    return img if vertical else transpose(img)


def thumb_cell(state, grip):
    """A rounded bar across 9 of the 16 pixels; caps in the first and last 4
    pixels along the bar, a uniform band between (the band is repeated)."""
    img = track_cell(True)
    colour = THUMB[state]
    if grip:
        fill_shape(img, lambda x, y: 4.0 <= x <= 13.0, lambda x, y: colour)
        ink = mix(colour, (255, 255, 255), 0.45)
        for gy in (5, 8, 11):
            fill_shape(img, lambda x, y, gy=gy: 6.0 <= x <= 11.0 and gy <= y < gy + 1,
                       lambda x, y: ink)
    else:
        fill_shape(img, rounded_rect(4.0, 1.0, 13.0, 15.0, 3.5), lambda x, y: colour)
    return img


def scroll_skin():
    img = Image(240, 48, fill=TRACK)
    for row, vertical in ((0, True), (16, False)):
        def put(cell, x):
            img.paste(cell if vertical else transpose(cell), x, row)
        for s in range(4):
            img.paste(arrow_cell(vertical, True, s), 16 * s, row)
            img.paste(arrow_cell(vertical, False, s), 64 + 16 * s, row)
        for s in range(3):
            put(thumb_cell(s, False), 128 + 16 * s)
            put(thumb_cell(s, True), 176 + 16 * s)
        put(track_cell(True), 224)
    for x0 in (0, 16):  # size box: right-hand and left-hand vertical bar
        box = Image(16, 16, fill=TRACK)
        for i in range(3):
            for j in range(3 - i):
                gx = (11 - 3 * j) if x0 == 0 else (3 + 3 * j)
                gy = 11 - 3 * i
                fill_shape(box, circle(gx + 0.5, gy + 0.5, 0.9), lambda x, y: ARROW_INK[0])
        img.paste(box, x0, 32)
    return img


# ------------------------------------------------------------------ main

def main(out_dir):
    def path(*parts):
        p = os.path.join(out_dir, *parts)
        os.makedirs(os.path.dirname(p), exist_ok=True)
        return p

    for name, part in frame_parts().items():
        write_bmp(path("msgbox", name + ".bmp"), part)
    write_bmp(path("msgbox", "btn.bmp"), button_strip())
    write_bmp(path("mainbtn", "close.bmp"), close_strip())
    for name, images in message_icons().items():
        write_ico(path("msgbox", name + ".ico"), images)
    write_bmp(path("scrollbar", "scroll.bmp"), scroll_skin())
    write_bmp(path("listctrldisk", "empty.bmp"),
              progress_bar((200, 206, 212), (232, 235, 238), (240, 242, 244)))
    write_bmp(path("listctrldisk", "full.bmp"),
              progress_bar((26, 112, 140), (74, 176, 206), (40, 144, 178)))
    for name, img in delete_icons().items():
        write_ico(path("listctrlfile", name + ".ico"), [img])


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "ui"))
