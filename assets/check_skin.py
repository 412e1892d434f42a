#!/usr/bin/env python3
"""Checks the default skin in assets/ui/ against what the windows cut out of it.

Every file must exist, parse, have the size the windows lay out around, carry
the key colour only where the window region cuts it away, and be exactly what
draw_skin.py writes today. Exit status 0 when all holds, 1 otherwise.
Run: python3 assets/check_skin.py [ui_dir]
"""
import os
import struct
import sys
import tempfile

sys.dont_write_bytecode = True  # keep the source folder clean
import draw_skin  # noqa: E402

KEY = (255, 0, 255)
FRAME = ["msg-tl", "msg-tm", "msg-tr", "msg-cl", "msg-cm", "msg-cr", "msg-bl", "msg-bm", "msg-br"]
CORNER = 6  # the window region drops key pixels in 6 x 6 squares at its corners

# Exact sizes of the bitmaps.
BMP_SIZES = {
    "msgbox/msg-tl.bmp": (8, 24), "msgbox/msg-tm.bmp": (16, 24), "msgbox/msg-tr.bmp": (8, 24),
    "msgbox/msg-cl.bmp": (4, 16), "msgbox/msg-cm.bmp": (16, 16), "msgbox/msg-cr.bmp": (4, 16),
    "msgbox/msg-bl.bmp": (8, 8), "msgbox/msg-bm.bmp": (16, 8), "msgbox/msg-br.bmp": (8, 8),
    "msgbox/btn.bmp": (228, 26),          # 3 frames of 76 x 26
    "mainbtn/close.bmp": (176, 22),       # 4 frames of 44 x 22
    "scrollbar/scroll.bmp": (240, 48),    # 16 x 16 cells
    "listctrldisk/empty.bmp": (100, 10),
    "listctrldisk/full.bmp": (100, 10),
}
ICON_SIZES = {
    "msgbox/error.ico": [48, 32, 16], "msgbox/warning.ico": [48, 32, 16],
    "msgbox/select.ico": [48, 32, 16], "msgbox/info.ico": [48, 32, 16],
    "listctrlfile/del.ico": [16], "listctrlfile/del1.ico": [16], "listctrlfile/del2.ico": [16],
}


class SkinError(Exception):
    pass


def read_bmp(path):
    """(width, height, rows of (r, g, b) top first) of a 24-bit BI_RGB bitmap."""
    data = open(path, "rb").read()
    if len(data) < 54 or data[:2] != b"BM":
        raise SkinError("not a bitmap")
    offset = struct.unpack_from("<I", data, 10)[0]
    size, w, h, planes, bpp, compression = struct.unpack_from("<IiiHHI", data, 14)
    if size != 40 or planes != 1 or bpp != 24 or compression != 0 or w <= 0 or h <= 0:
        raise SkinError("not a 24-bit uncompressed bottom-up bitmap")
    row = (w * 3 + 3) & ~3
    if len(data) < offset + row * h:
        raise SkinError("pixel data cut short")
    rows = []
    for y in range(h):
        start = offset + (h - 1 - y) * row
        rows.append([tuple(data[start + 3 * x:start + 3 * x + 3][::-1]) for x in range(w)])
    return w, h, rows


def read_ico(path):
    """Sizes of the images of an .ico file, each checked to be 32-bit with a mask."""
    data = open(path, "rb").read()
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if reserved != 0 or kind != 1 or count == 0:
        raise SkinError("not an icon file")
    sizes = []
    for i in range(count):
        w, h, _, _, _, bpp, length, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        w, h = w or 256, h or 256
        hdr, bw, bh, _, bbpp = struct.unpack_from("<IiiHH", data, offset)
        mask_row = ((w + 31) // 32) * 4
        if (bpp, hdr, bw, bh, bbpp) != (32, 40, w, 2 * h, 32) or w != h:
            raise SkinError("image %d is not a square 32-bit icon image" % i)
        if length != 40 + 4 * w * h + mask_row * h or offset + length > len(data):
            raise SkinError("image %d has the wrong length" % i)
        sizes.append(w)
    return sizes


def key_outside_corners(w, h, rows):
    """Key pixels of a whole window image that the region would not cut."""
    return [(x, y) for y in range(h) for x in range(w)
            if rows[y][x] == KEY and not ((x < CORNER or x >= w - CORNER) and
                                          (y < CORNER or y >= h - CORNER))]


def assemble(parts, w, h):
    """The frame as the dialog tiles it, at w x h."""
    img = [[None] * w for _ in range(h)]

    def draw(name, x0, y0):
        pw, ph, px = parts[name]
        for y in range(ph):
            for x in range(pw):
                if 0 <= x0 + x < w and 0 <= y0 + y < h:
                    img[y0 + y][x0 + x] = px[y][x]

    def tile(name, left, top, right, bottom):
        pw, ph, _ = parts[name]
        for y in range(top, bottom, ph):
            for x in range(left, right, pw):
                draw(name, x, y)

    size = {n: parts[n][:2] for n in parts}
    tl, tm, tr, cl, cm, cr, bl, bm, br = (size[n] for n in FRAME)
    draw("msg-tl", 0, 0)
    tile("msg-tm", tl[0], 0, w - tr[0], tm[1])
    draw("msg-tr", w - tr[0], 0)
    tile("msg-cl", 0, tl[1], cl[0], h - bl[1])
    tile("msg-cm", cl[0], tl[1], w - cl[0], h - bl[1])
    tile("msg-cr", w - cr[0], tr[1], w, h - br[1])
    draw("msg-bl", 0, h - bl[1])
    tile("msg-bm", bl[0], h - bm[1], w - br[0], h)
    draw("msg-br", w - br[0], h - br[1])
    return img


def check(ui):
    faults = []
    bmps = {}
    for name, want in BMP_SIZES.items():
        try:
            bmps[name] = read_bmp(os.path.join(ui, name))
            if bmps[name][:2] != want:
                faults.append("%s: %dx%d, expected %dx%d" % ((name,) + bmps[name][:2] + want))
        except (OSError, SkinError) as e:
            faults.append("%s: %s" % (name, e))
        except struct.error:
            faults.append("%s: cut short" % name)
    for name, want in ICON_SIZES.items():
        try:
            sizes = read_ico(os.path.join(ui, name))
            if sizes != want:
                faults.append("%s: sizes %s, expected %s" % (name, sizes, want))
        except (OSError, SkinError) as e:
            faults.append("%s: %s" % (name, e))
        except struct.error:
            faults.append("%s: cut short" % name)
    if all("msgbox/%s.bmp" % n in bmps for n in FRAME):
        faults += check_frame({n: bmps["msgbox/%s.bmp" % n] for n in FRAME})
    if all(n in bmps for n in ("msgbox/btn.bmp", "mainbtn/close.bmp", "msgbox/msg-tl.bmp")):
        faults += check_strips(bmps)
    if "scrollbar/scroll.bmp" in bmps:
        faults += check_scroll(bmps["scrollbar/scroll.bmp"][2])
    return faults


def check_scroll(px):
    """The bar repeats the thumb's middle band (pixels 4 to 11 along the bar)
    and stretches the channel cell, so both must not change along the bar."""
    faults = []
    for row, vertical in ((0, True), (16, False)):
        def line(x0, i):  # pixel line i along the bar of the cell at x0
            if vertical:
                return tuple(px[row + i][x0:x0 + 16])
            return tuple(px[row + j][x0 + i] for j in range(16))
        for x0, name, span in ((128, "thumb", range(4, 12)), (144, "thumb", range(4, 12)),
                               (160, "thumb", range(4, 12)), (224, "channel", range(16))):
            if len({line(x0, i) for i in span}) != 1:
                faults.append("scroll.bmp: %s cell at (%d, %d) changes along the bar" % (name, x0, row))
    return faults


def check_frame(parts):
    faults = []
    # The three windows: message box, pop-up, progress window.
    for w, h in ((400, 160), (350, 160), (350, 180)):
        img = assemble(parts, w, h)
        if any(p is None for row in img for p in row):
            faults.append("frame leaves pixels unpainted at %dx%d" % (w, h))
            continue
        stray = key_outside_corners(w, h, img)
        if stray:
            faults.append("frame at %dx%d shows key pixels outside the corners, first %s" % (w, h, stray[0]))
        for x, y in ((0, 0), (w - 1, 0), (0, h - 1), (w - 1, h - 1)):
            if img[y][x] != KEY:
                faults.append("frame at %dx%d: corner pixel (%d, %d) is not cut" % (w, h, x, y))
    return faults


def check_strips(bmps):
    faults = []
    # The button cutting turns key pixels black, so the strips carry none.
    for name in ("msgbox/btn.bmp", "mainbtn/close.bmp"):
        if any(p == KEY for row in bmps[name][2] for p in row):
            faults.append("%s: key colour would turn black in the frame cutting" % name)
    band = bmps["msgbox/msg-tl.bmp"][1]
    close_h = bmps["mainbtn/close.bmp"][1]
    if 1 + close_h > band:  # placed at y = 1
        faults.append("close button (height %d) reaches below the title band (%d)" % (close_h, band))
    btn_w, btn_h = bmps["msgbox/btn.bmp"][0] // 3, bmps["msgbox/btn.bmp"][1]
    if btn_w > 81:  # four buttons stand 81 pixels apart
        faults.append("button frames (%d wide) overlap when four are shown" % btn_w)
    if 120 + btn_h > 160 - bmps["msgbox/msg-bm.bmp"][1]:  # at y = 120 of a 160-high box
        faults.append("buttons (%d high) reach into the bottom border" % btn_h)
    return faults


def stale_files(ui):
    """Files that differ from what the drawing script writes now."""
    with tempfile.TemporaryDirectory() as fresh:
        draw_skin.main(fresh)
        out = []
        for top, _, files in os.walk(fresh):
            for f in sorted(files):
                new = os.path.join(top, f)
                rel = os.path.relpath(new, fresh)
                old = os.path.join(ui, rel)
                if not os.path.exists(old) or open(old, "rb").read() != open(new, "rb").read():
                    out.append(rel)
        return sorted(out)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ui = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "ui")
    faults = check(ui)
    faults += ["%s: differs from what draw_skin.py writes" % f for f in stale_files(ui)]
    for f in faults:
        print("FAIL " + f)
    print("skin check: %d fault(s)" % len(faults))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
