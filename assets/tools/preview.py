#!/usr/bin/env python3
"""Renders the demo's images and composes preview screens from them.

    python3 assets/tools/preview.py [OUTDIR] [--kxr FILE --kxrdump PROGRAM]

By default every image of assets/resources.json is rendered with rsvg-convert
at its exact size into OUTDIR/images/ (OUTDIR defaults to build-art/preview).
With --kxr, the images are instead taken out of a built resources.kxr with
`kxrdump --extract`, that is, as the firmware's loader reads them. Then, with
ImageMagick, each screen is put together from those images at the positions
the screens place them:

    title.png, title_pressed.png, ttt.png, c4.png, c4_falling.png, tilt.png,
    tilt_countdown.png, result_p1.png, result_tilt_lose.png, about.png,
    calibration.png, contact_sheet.png

The firmware draws the same pictures through its own renderer; these previews
only stand in until the screens run in the simulator. Text that the library
draws with its built-in fonts (the about text, the Back captions) is
approximated here with DejaVu Sans.
"""

import json
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.normpath(os.path.join(HERE, ".."))
ROOT = os.path.normpath(os.path.join(ASSETS, ".."))


def run(cmd, quiet=False):
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL if quiet else None)


def load_manifest():
    with open(os.path.join(ASSETS, "resources.json"), encoding="utf-8") as f:
        manifest = json.load(f)
    with open(os.path.join(ASSETS, manifest["strings"]), encoding="utf-8") as f:
        strings = json.load(f)
    images = {}
    # The system theme the manifest includes comes first, its sources
    # relative to its own folder.
    for name in manifest.get("include", []):
        folder = os.path.join(ROOT, "resources", "theme")
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            for theme in json.load(f)["themes"][:1]:
                for e in theme["images"]:
                    e = dict(e, source=os.path.relpath(os.path.join(folder, e["source"]), ASSETS))
                    images[e["name"]] = e
    for theme in manifest["themes"][:1]:
        for e in theme["images"]:
            images[e["name"]] = e
    return images, strings


def extract_all(images, outdir, kxr, kxrdump):
    """The images as the loader reads them from the resource file."""
    folder = os.path.join(outdir, "extract")
    os.makedirs(folder, exist_ok=True)
    run([kxrdump, "--extract", folder, kxr], quiet=True)
    paths = {}
    for name, e in images.items():
        path = os.path.join(folder, "theme0_bitmap%d_frame0.png" % e["id"])
        if not os.path.exists(path):
            sys.exit("%s (id %d) is not in %s" % (name, e["id"], kxr))
        paths[name] = path
    return paths


def render_all(images, outdir):
    paths = {}
    os.makedirs(os.path.join(outdir, "images"), exist_ok=True)
    for name, e in images.items():
        out = os.path.join(outdir, "images", "%03d_%s.png" % (e["id"], name))
        run(["rsvg-convert", "-w", str(e["width"]), "-h", str(e["height"]),
             "-o", out, os.path.join(ASSETS, e["source"])])
        paths[name] = out
    return paths


class Screen:
    """A 480 x 272 canvas built up by ImageMagick, one layer at a time."""

    def __init__(self, paths, base="BID_BACKGROUND"):
        self.paths = paths
        self.args = ["convert", "-size", "480x272", "xc:#000000"]
        if base:
            self.put(base, 0, 0)

    def put(self, name, x, y, crop=None):
        src = [self.paths[name]]
        if crop:
            src = ["(", self.paths[name], "-crop", crop, "+repage", ")"]
        self.args += src + ["-geometry", "%+d%+d" % (x, y), "-composite"]

    def text_button(self, l, t, r, b, caption, size=11):
        # The library's text button: gradient face white to light grey,
        # grey outer and white inner border, caption centred.
        w, h = r - l + 1, b - t + 1
        self.args += ["(", "-size", "%dx%d" % (w, h - 4), "gradient:#ffffff-#c0c0c0",
                      "-bordercolor", "#808080", "-border", "0x2", ")",
                      "-geometry", "%+d%+d" % (l, t), "-composite",
                      "-fill", "none", "-stroke", "#808080",
                      "-draw", "rectangle %d,%d %d,%d" % (l, t, r, b),
                      "-stroke", "none", "-fill", "#000000", "-font", "DejaVu-Sans",
                      "-pointsize", str(size), "-gravity", "NorthWest",
                      "-annotate", "+%d+%d" % (l + w // 2 - len(caption) * 3, t + (h - size) // 2 - 1),
                      caption]

    def text_box(self, l, t, r, b, content):
        w, h = r - l + 1, b - t + 1
        self.args += ["-fill", "#ffffff", "-stroke", "#808080",
                      "-draw", "rectangle %d,%d %d,%d" % (l, t, r, b), "-stroke", "none",
                      "(", "-size", "%dx%d" % (w - 8, h - 8), "-background", "none",
                      "-fill", "#000000", "-font", "DejaVu-Sans", "-pointsize", "11",
                      "caption:" + content, ")",
                      "-geometry", "%+d%+d" % (l + 4, t + 4), "-composite"]

    def save(self, path):
        run(self.args + ["-depth", "8", path])


TTT_COLS = (10, 98, 186)
TTT_ROWS = (6, 96, 187)


def right_panel(s, heading, players="BID_BUTTON_1P", turn="BID_TURN_P1"):
    s.put(heading, 278, 0)
    s.put(turn, 306, 46)
    s.put("BID_BUTTON_RESET", 282, 93)
    s.put(players, 362, 93)
    s.put("BID_BUTTON_INFO", 312, 171)
    s.put("BID_BUTTON_EXIT", 392, 171)


def ttt_screen(paths, turn="BID_TURN_P2"):
    s = Screen(paths)
    s.put("BID_TTT_BOARD", 0, 0)
    marks = {(0, 0): "X", (1, 1): "O", (2, 0): "X", (1, 0): "O", (0, 2): "X"}
    for i, x in enumerate(TTT_COLS):
        for j, y in enumerate(TTT_ROWS):
            m = marks.get((i, j))
            s.put({"X": "BID_TTT_X", "O": "BID_TTT_O"}.get(m, "BID_TTT_Blank"), x, y)
    right_panel(s, "BID_GAME_TITLE_TTT", turn=turn)
    return s


def c4_screen(paths, falling=False):
    s = Screen(paths)
    s.put("BID_C4_BOARD", 0, 0)
    tokens = [(4, 1, 1), (4, 2, 2), (3, 1, 1), (5, 1, 2), (2, 1, 1), (4, 3, 2),
              (1, 1, 1), (6, 1, 2), (3, 2, 1), (7, 1, 2), (4, 4, 1), (4, 5, 2)]
    for col, row, p in tokens:
        s.put("BID_C4_RED" if p == 1 else "BID_C4_BLUE", 37 * col - 29, 230 - 37 * (row - 1))
    if falling:
        s.put("BID_C4_RED", 37 * 5 - 29, 110)
    s.put("BID_C4_BOARD_OVERLAY", 0, 0)
    right_panel(s, "BID_GAME_TITLE_C4", players="BID_BUTTON_2P",
                turn="BID_TURN_P1" if falling else "BID_TURN_P2")
    return s


def tilt_screen(paths, start="BID_BUTTON_START", ball=(313, 63)):
    s = Screen(paths)
    s.put("BID_TILT_BOARD", 0, 32)
    s.put("BID_TILT_GOAL", 32, 58)
    for x, y in ((197, 48), (151, 201), (48, 168), (246, 162), (125, 112)):
        s.put("BID_TILT_TRAP", x, y)
    s.put("BID_TILT_BALL", *ball)
    s.put("BID_GAME_TITLE_TILT", 11, 1)
    s.put(start, 389, 33)
    s.put("BID_BUTTON_INFO", 389, 114)
    s.put("BID_BUTTON_EXIT", 389, 193)
    return s


def title_screen(paths, pressed=None):
    s = Screen(paths)
    s.put("BID_KEX_TITLE", 21, 15)
    s.put("BID_TORBA_LOGO", 379, 17)
    for name, x, y in (("TILT", 14, 70), ("C4", 116, 134), ("TTT", 214, 197)):
        bid = "BID_GAME_SELECT_" + name + ("_sel" if pressed == name else "")
        s.put(bid, x, y)
    return s


def contact_sheet(images, paths, outdir):
    """All images on one sheet, each labelled with id, name and size; the
    small widget pictures are shown three times enlarged."""
    tiles = []
    big = os.path.join(outdir, "images", "x3")
    os.makedirs(big, exist_ok=True)
    for name, e in sorted(images.items(), key=lambda kv: kv[1]["id"]):
        label = "%d %s\n%dx%d" % (e["id"], name, e["width"], e["height"])
        src = paths[name]
        if max(e["width"], e["height"]) <= 40:
            src = os.path.join(big, os.path.basename(src))
            run(["convert", paths[name], "-filter", "point", "-resize", "300%", src])
            label += " (shown x3)"
        tiles += ["-label", label, src]
    out = os.path.join(outdir, "contact_sheet.png")
    run(["montage", "-background", "#b8bcc8", "-fill", "#000000",
         "-font", "DejaVu-Sans", "-pointsize", "10"] + tiles +
        ["-tile", "8x", "-geometry", "160x120+6+6>", "-depth", "8", out])
    return out


def main():
    args = sys.argv[1:]
    opts = {}
    for key in ("--kxr", "--kxrdump"):
        if key in args:
            i = args.index(key)
            opts[key] = args[i + 1]
            del args[i:i + 2]
    outdir = os.path.abspath(args[0] if args else os.path.join(ROOT, "build-art", "preview"))
    os.makedirs(outdir, exist_ok=True)
    images, strings = load_manifest()
    if "--kxr" in opts:
        paths = extract_all(images, outdir, opts["--kxr"], opts.get("--kxrdump", "kxrdump"))
    else:
        paths = render_all(images, outdir)
    back = strings["101"]["text"][0]

    title_screen(paths).save(os.path.join(outdir, "title.png"))
    title_screen(paths, pressed="C4").save(os.path.join(outdir, "title_pressed.png"))
    ttt_screen(paths).save(os.path.join(outdir, "ttt.png"))
    c4_screen(paths).save(os.path.join(outdir, "c4.png"))
    c4_screen(paths, falling=True).save(os.path.join(outdir, "c4_falling.png"))
    tilt_screen(paths).save(os.path.join(outdir, "tilt.png"))
    tilt_screen(paths, start="BID_BUTTON_START_2", ball=(200, 140)).save(
        os.path.join(outdir, "tilt_countdown.png"))

    s = ttt_screen(paths, turn="BID_TURN_GAME_OVER")
    s.put("BID_WINNER_BG_P1", 66, 46)
    s.text_button(194, 169, 273, 188, back)
    s.save(os.path.join(outdir, "result_p1.png"))

    s = tilt_screen(paths, start="BID_BUTTON_START_GO", ball=(140, 128))
    s.put("BID_WINNER_BG_TILT_LOSE", 66, 46)
    s.text_button(194, 169, 273, 188, back)
    s.save(os.path.join(outdir, "result_tilt_lose.png"))

    s = c4_screen(paths)
    s.put("BID_ABOUT_BG", 39, 29)
    s.put("BID_TORBA_LOGO", 338, 93)
    s.text_box(61, 94, 324, 222, strings["100"]["text"][0])
    s.text_button(341, 197, 412, 221, back)
    s.save(os.path.join(outdir, "about.png"))

    s = Screen(paths, base=None)
    s.put("BID_TOUCH_CAL_TARGET", 0, 0)
    s.put("BID_TOUCH_CAL_TARGET", 480 - 31, 272 - 31)
    s.save(os.path.join(outdir, "calibration.png"))

    contact_sheet(images, paths, outdir)
    print(outdir)


if __name__ == "__main__":
    main()
