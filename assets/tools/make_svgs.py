#!/usr/bin/env python3
"""Writes the SVG sources of the demo's art into assets/images/, and the
pictures the widget set draws into the library's system theme,
resources/theme/sys/.

The pictures come in families (command buttons in two states, count-down
digits, five result cards, the check boxes and radio buttons of the widget
set), so they are drawn here from a few shared helpers instead of by hand.
The SVG files it writes are committed: they are what kxrc reads and what a
reviewer diffs. After changing this script run it again:

    python3 assets/tools/make_svgs.py
    python3 assets/tools/make_svgs.py --check    # are the SVG files up to date?

Only the Python standard library is used. Every picture has exactly the size
its widget has on the 480 x 272 panel; the sizes are listed in
assets/resources.json and resources/theme/kex_system.json as well, and kxrc
refuses a source of another size.
"""

import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
IMAGES = os.path.normpath(os.path.join(HERE, "..", "images"))
# The pictures the widget set draws belong to the library's system theme.
THEME = os.path.normpath(os.path.join(HERE, "..", "..", "resources", "theme"))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))

# Text is set in DejaVu Sans, book and bold, the faces of Debian's
# fonts-dejavu-core, so that no other font has to be installed for the
# pictures to come out the same everywhere.
FONT = "DejaVu Sans"

# The demo's colours.
NAVY = "#0e1838"
INK = "#17224a"
P1_RED = "#e8394a"
P1_RED_DARK = "#a5152a"
P2_BLUE = "#2f86ff"
P2_BLUE_DARK = "#1650b8"
GOLD = "#ffc530"
GOLD_DARK = "#c98a00"
GREEN = "#34c46c"
GREEN_DARK = "#17854a"
TEAL = "#1fb7d0"
TEAL_DARK = "#0d7a92"
ORANGE = "#ff8a30"
ORANGE_DARK = "#c0530a"
PURPLE = "#8b5cf6"
PURPLE_DARK = "#5b2dc0"
RED = "#f0424f"
RED_DARK = "#a81d2c"

written = []


def svg(w, h, body, defs=""):
    head = ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" '
            'viewBox="0 0 %d %d">\n' % (w, h, w, h))
    if defs:
        head += "<defs>\n" + defs + "</defs>\n"
    return head + body + "</svg>\n"


# With --check nothing is written; the files that would change are listed.
CHECK = "--check" in sys.argv[1:]
stale = []


def save(rel, w, h, body, defs="", root=IMAGES):
    path = os.path.join(root, rel)
    content = svg(w, h, body, defs)
    rel = os.path.relpath(path, ROOT)
    written.append(rel)
    if CHECK:
        try:
            with open(path, encoding="utf-8") as f:
                if f.read() == content:
                    return
        except OSError:
            pass
        stale.append(rel)
        return
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(content)


def lin(gid, stops, x1=0, y1=0, x2=0, y2=1):
    s = "".join('<stop offset="%s" stop-color="%s"%s/>' % (
        o, c, "" if len(st) < 3 else ' stop-opacity="%s"' % st[2])
        for st in stops for (o, c) in [st[:2]])
    return ('<linearGradient id="%s" x1="%s" y1="%s" x2="%s" y2="%s">%s'
            '</linearGradient>\n' % (gid, x1, y1, x2, y2, s))


def rad(gid, stops, cx="50%", cy="50%", r="50%", fx=None, fy=None):
    s = "".join('<stop offset="%s" stop-color="%s"%s/>' % (
        o, c, "" if len(st) < 3 else ' stop-opacity="%s"' % st[2])
        for st in stops for (o, c) in [st[:2]])
    f = ""
    if fx is not None:
        f = ' fx="%s" fy="%s"' % (fx, fy)
    return ('<radialGradient id="%s" cx="%s" cy="%s" r="%s"%s>%s'
            '</radialGradient>\n' % (gid, cx, cy, r, f, s))


def text(x, y, size, content, fill="#ffffff", weight="bold", anchor="middle",
         extra=""):
    return ('<text x="%s" y="%s" font-family="%s" font-size="%s" '
            'font-weight="%s" text-anchor="%s" fill="%s"%s>%s</text>\n' % (
                x, y, FONT, size, weight, anchor, fill, extra, content))


def shadowed_text(x, y, size, content, fill, shadow="#000000", dy=2,
                  opacity=0.45, **kw):
    return (text(x, y + dy, size, content, fill=shadow,
                 extra=' fill-opacity="%s"' % opacity, **kw) +
            text(x, y, size, content, fill=fill, **kw))


# ---------------------------------------------------------------- wallpapers

def background():
    """Title and game screens: a night-blue field with a few quiet game
    symbols. Only vertical gradients and flat shapes, so rows compress into
    long runs."""
    w, h = 480, 272
    d = lin("sky", [(0, "#14214d"), (1, "#2b1d5c")])
    b = '<rect width="%d" height="%d" fill="url(#sky)"/>\n' % (w, h)
    # Soft large circles in the corners.
    b += '<circle cx="470" cy="250" r="120" fill="#ffffff" fill-opacity="0.035"/>\n'
    b += '<circle cx="20" cy="10" r="90" fill="#ffffff" fill-opacity="0.03"/>\n'
    # Scattered marks: noughts, crosses and dots, very faint.
    # They stay clear of the places the headings take on the four screens.
    marks = [("x", 452, 140, 8), ("d", 250, 112, 5), ("x", 40, 246, 8),
             ("d", 372, 64, 4), ("o", 455, 200, 7), ("x", 348, 240, 6),
             ("d", 60, 150, 4), ("d", 200, 260, 5), ("o", 30, 200, 7),
             ("o", 470, 62, 6), ("d", 300, 90, 3)]
    for kind, x, y, r in marks:
        if kind == "o":
            b += ('<circle cx="%d" cy="%d" r="%d" fill="none" stroke="#ffffff" '
                  'stroke-opacity="0.07" stroke-width="3"/>\n' % (x, y, r))
        elif kind == "x":
            b += ('<path d="M%d %dL%d %dM%d %dL%d %d" stroke="#ffffff" '
                  'stroke-opacity="0.07" stroke-width="3" stroke-linecap="round"/>\n'
                  % (x - r, y - r, x + r, y + r, x + r, y - r, x - r, y + r))
        else:
            b += ('<circle cx="%d" cy="%d" r="%d" fill="#ffffff" '
                  'fill-opacity="0.06"/>\n' % (x, y, r))
    save("background.svg", w, h, b, d)


def panel(w, h, top, bottom, rim, header=None, header_h=0):
    """An opaque card with a light rim; square corners, since a window
    wallpaper is drawn without anything under it."""
    d = lin("face", [(0, top), (1, bottom)])
    b = '<rect width="%d" height="%d" fill="%s"/>\n' % (w, h, rim)
    b += '<rect x="3" y="3" width="%d" height="%d" fill="url(#face)"/>\n' % (w - 6, h - 6)
    b += ('<rect x="1.5" y="1.5" width="%d" height="%d" fill="none" '
          'stroke="#ffffff" stroke-opacity="0.35"/>\n' % (w - 3, h - 3))
    if header:
        d += lin("head", [(0, header[0]), (1, header[1])])
        b += '<rect x="3" y="3" width="%d" height="%d" fill="url(#head)"/>\n' % (w - 6, header_h)
        b += ('<rect x="3" y="%d" width="%d" height="2" fill="#000000" '
              'fill-opacity="0.25"/>\n' % (3 + header_h, w - 6))
    return d, b


def about_bg():
    w, h = 409, 216
    d, b = panel(w, h, "#243466", "#1a2550", "#0c1330",
                 header=("#3d5bb8", "#2a3f8a"), header_h=46)
    # The heading ("About Kex Games") is drawn over the card by the screen,
    # from the string table, white at 26 pixels with its baseline at y 35.
    # A frame behind the text box (22..285, 65..193) and a plate behind the
    # logo (299..383, 64..163); the Back button sits at 302..373, 168..192.
    b += ('<rect x="18.5" y="61.5" width="271" height="136" rx="6" '
          'fill="#0e1838" stroke="#5a74c8" stroke-width="1"/>\n')
    b += ('<rect x="294.5" y="59.5" width="94" height="138" rx="8" '
          'fill="#ffffff" fill-opacity="0.06" stroke="#5a74c8" stroke-width="1"/>\n')
    save("about_bg.svg", w, h, b, d)


def trophy(cx, cy, s, color, dark):
    """A cup for the winner cards, centred on (cx, cy), s = scale."""
    def p(x, y):
        return "%.1f %.1f" % (cx + x * s, cy + y * s)
    cup = ("M%s L%s C%s %s %s L%s C%s %s %s Z" % (
        p(-14, -16), p(14, -16), p(14, 4), p(8, 10), p(0, 10),
        p(0, 10), p(-8, 10), p(-14, 4), p(-14, -16)))
    b = '<path d="%s" fill="%s" stroke="%s" stroke-width="%s"/>\n' % (cup, color, dark, 1.5 * s)
    b += ('<path d="M%s C%s %s %s" fill="none" stroke="%s" stroke-width="%s"/>\n'
          % (p(-14, -12), p(-24, -12), p(-22, 2), p(-10, 4), color, 3 * s))
    b += ('<path d="M%s C%s %s %s" fill="none" stroke="%s" stroke-width="%s"/>\n'
          % (p(14, -12), p(24, -12), p(22, 2), p(10, 4), color, 3 * s))
    b += '<rect x="%.1f" y="%.1f" width="%.1f" height="%.1f" fill="%s"/>\n' % (
        cx - 3 * s, cy + 10 * s, 6 * s, 7 * s, dark)
    b += '<rect x="%.1f" y="%.1f" width="%.1f" height="%.1f" rx="%.1f" fill="%s"/>\n' % (
        cx - 11 * s, cy + 16 * s, 22 * s, 6 * s, 1.5 * s, color)
    b += ('<path d="M%s L%s" stroke="#ffffff" stroke-opacity="0.55" stroke-width="%s" '
          'stroke-linecap="round"/>\n' % (p(-8, -11), p(-7, 0), 2.5 * s))
    return b


def star(cx, cy, r, color, opacity=1.0):
    pts = []
    for i in range(10):
        a = -math.pi / 2 + i * math.pi / 5
        rr = r if i % 2 == 0 else r * 0.45
        pts.append("%.1f,%.1f" % (cx + rr * math.cos(a), cy + rr * math.sin(a)))
    return '<polygon points="%s" fill="%s" fill-opacity="%s"/>\n' % (" ".join(pts), color, opacity)


def winner(name, header, emblem):
    """Result card, 344 x 176. The Back button covers 128..207, 123..142, so
    the lower middle stays plain. The heading (bold, 30 pixels, baseline at
    y 38) and the line under it (14 pixels, baseline at y 80) are drawn over
    the card by the screen, from the string table."""
    w, h = 344, 176
    d, b = panel(w, h, "#263872", "#172452", "#0a1030",
                 header=header, header_h=50)
    b += emblem
    save(name, w, h, b, d)


def winners():
    cup_l = trophy(46, 116, 1.1, GOLD, GOLD_DARK)
    cup_r = trophy(298, 116, 1.1, GOLD, GOLD_DARK)
    sparkle = star(80, 130, 7, GOLD, 0.8) + star(264, 130, 7, GOLD, 0.8)
    winner("winner_p1.svg", (P1_RED, P1_RED_DARK), cup_l + cup_r + sparkle)
    winner("winner_p2.svg", (P2_BLUE, P2_BLUE_DARK), cup_l + cup_r + sparkle)
    # The computer won a one-player game: a screen with a chip on it.
    chip = ""
    for cx in (44, 300):
        chip += ('<rect x="%d" y="96" width="40" height="30" rx="4" fill="#c9d0dc" '
                 'stroke="#5a6388" stroke-width="2"/>\n' % (cx - 20))
        chip += '<rect x="%d" y="101" width="30" height="20" rx="2" fill="%s"/>\n' % (cx - 15, P2_BLUE_DARK)
        chip += ('<path d="M%d 111 h6 l3 -5 l4 10 l3 -5 h6" fill="none" stroke="#9cc6ff" '
                 'stroke-width="2" stroke-linejoin="round"/>\n' % (cx - 11))
        chip += '<rect x="%d" y="126" width="8" height="8" fill="#5a6388"/>\n' % (cx - 4)
        chip += '<rect x="%d" y="133" width="24" height="5" rx="2" fill="#c9d0dc"/>\n' % (cx - 12)
    winner("winner_computer.svg", (P2_BLUE, P2_BLUE_DARK), chip)
    # Draw: two tokens side by side, red and blue, with an equals sign.
    tie = ""
    for cx in (44, 300):
        tie += '<circle cx="%d" cy="%d" r="15" fill="%s" stroke="#ffffff" stroke-opacity="0.5" stroke-width="2"/>\n' % (cx - 10, 114, P1_RED)
        tie += '<circle cx="%d" cy="%d" r="15" fill="%s" stroke="#ffffff" stroke-opacity="0.5" stroke-width="2"/>\n' % (cx + 10, 124, P2_BLUE)
    winner("winner_draw.svg", ("#8a94b8", "#5a6388"), tie)
    # Maze won: goal flag with stars.
    flag = ""
    for cx in (44, 300):
        flag += '<rect x="%d" y="96" width="4" height="42" rx="1" fill="#e8ecf8"/>\n' % (cx - 10)
        flag += ('<path d="M%d 98 L%d 107 L%d 116 Z" fill="%s"/>\n'
                 % (cx - 6, cx + 20, cx - 6, GREEN))
        flag += '<ellipse cx="%d" cy="139" rx="18" ry="5" fill="#000000" fill-opacity="0.35"/>\n' % (cx - 8)
    flag += star(84, 134, 7, GOLD, 0.8) + star(260, 134, 7, GOLD, 0.8)
    winner("winner_tilt_win.svg", (GREEN, GREEN_DARK), flag)
    # Maze lost: a trap hole with the ball half in it.
    hole = ""
    for cx in (44, 300):
        hole += '<ellipse cx="%d" cy="120" rx="24" ry="12" fill="#05070f" stroke="%s" stroke-width="3"/>\n' % (cx, RED)
        hole += ('<circle cx="%d" cy="114" r="10" fill="#c9d0dc"/>'
                 '<circle cx="%d" cy="110" r="3" fill="#ffffff"/>\n' % (cx + 4, cx + 1))
        hole += '<ellipse cx="%d" cy="124" rx="20" ry="6" fill="#05070f"/>\n' % cx
    winner("winner_tilt_lose.svg", (ORANGE, RED_DARK), hole)


# ---------------------------------------------------------------- headings

def headings():
    """The headings are words only, drawn by the screens from the string
    table (bold, a fill from white to #ffd86a, a dark outline and a shadow
    three pixels down): their pictures are empty, the size of the place."""
    for name, w, h in (("kex_title.svg", 341, 46), ("title_ttt.svg", 202, 43),
                       ("title_c4.svg", 202, 43), ("title_tilt.svg", 150, 34)):
        save(name, w, h, "")


def logo():
    """The maker's mark: a hexagon with a K, and the name under it."""
    w, h = 85, 100
    d = lin("hex", [(0, "#59d4ff"), (1, "#3a4fd8")])
    d += lin("rim", [(0, "#ffffff"), (1, "#9fb0ff")])
    cx, cy, r = 42.5, 40, 35
    pts = " ".join("%.2f,%.2f" % (cx + r * math.cos(math.radians(90 + 60 * i)),
                                  cy + r * math.sin(math.radians(90 + 60 * i)))
                   for i in range(6))
    b = '<polygon points="%s" fill="#000000" fill-opacity="0.35" transform="translate(0 3)"/>\n' % pts
    b += '<polygon points="%s" fill="url(#hex)" stroke="url(#rim)" stroke-width="3" stroke-linejoin="round"/>\n' % pts
    # K monogram.
    b += ('<path d="M30 22 L30 58 M30 41 L54 22 M36 37 L56 58" fill="none" '
          'stroke="#ffffff" stroke-width="8" stroke-linecap="round" stroke-linejoin="round"/>\n')
    b += shadowed_text(42.5, 95, 17, "KEX", "#ffffff", dy=1.5)
    save("logo.svg", w, h, b, d)


# ---------------------------------------------------------------- buttons

def cmd_button(name, color, dark, icon, pressed=False, label=None, shade=True):
    # Labels (1P, START, GO!) are drawn over the key by the screen, from the
    # string table: bold, white, with a shadow, 4 pixels lower when pressed.
    """A 76 x 76 rounded key: face over a darker base. Pressed, the face
    sits 4 pixels lower on the base, darker, with an inner shadow."""
    w = h = 76
    d = lin("f", [(0, "#ffffff", 0.35), (0.5, "#ffffff", 0.0)])
    b = '<rect x="3" y="7" width="70" height="67" rx="16" fill="#000000" fill-opacity="0.35"/>\n'
    b += '<rect x="3" y="5" width="70" height="67" rx="16" fill="%s"/>\n' % dark
    top = 7 if pressed else 3
    b += '<rect x="3" y="%d" width="70" height="63" rx="16" fill="%s"/>\n' % (top, color)
    if pressed:
        if shade:
            b += ('<rect x="3" y="%d" width="70" height="63" rx="16" fill="#000000" '
                  'fill-opacity="0.25"/>\n' % top)
        b += ('<rect x="4.5" y="%.1f" width="67" height="60" rx="15" fill="none" '
              'stroke="#000000" stroke-opacity="0.35" stroke-width="3"/>\n' % (top + 1.5))
    else:
        b += '<rect x="3" y="%d" width="70" height="63" rx="16" fill="url(#f)"/>\n' % top
        b += ('<rect x="4" y="%d" width="68" height="61" rx="15" fill="none" '
              'stroke="#ffffff" stroke-opacity="0.45" stroke-width="1.5"/>\n' % (top + 1))
    b += '<g transform="translate(0 %d)">\n%s</g>\n' % (top - 3, icon)
    if label:
        b += '<g transform="translate(0 %d)">\n%s</g>\n' % (top - 3, label)
    save(name, w, h, b, d)


def icon_stroke(path, width=7):
    return ('<path d="%s" fill="none" stroke="#000000" stroke-opacity="0.3" '
            'stroke-width="%s" stroke-linecap="round" stroke-linejoin="round" '
            'transform="translate(0 2)"/>\n'
            '<path d="%s" fill="none" stroke="#ffffff" stroke-width="%s" '
            'stroke-linecap="round" stroke-linejoin="round"/>\n'
            % (path, width, path, width))


def icon_fill(shape):
    return ('<g fill="#000000" fill-opacity="0.3" transform="translate(0 2)">%s</g>\n'
            '<g fill="#ffffff">%s</g>\n' % (shape, shape))


def person(cx, cy, s, color="#ffffff", opacity=1.0):
    return ('<circle cx="%.1f" cy="%.1f" r="%.1f" fill="%s" fill-opacity="%s"/>'
            '<path d="M%.1f %.1f a%.1f %.1f 0 0 1 %.1f 0 v%.1f h%.1f z" fill="%s" fill-opacity="%s"/>'
            % (cx, cy - 7 * s, 6.5 * s, color, opacity,
               cx - 11 * s, cy + 14 * s, 11 * s, 11 * s, 22 * s, 0, -22 * s, color, opacity))


def buttons():
    # Reset: a circular arrow.
    r, cx, cy = 16, 38, 34
    a0, a1 = math.radians(-60), math.radians(215)

    def on(a, rr=r):
        return cx + rr * math.cos(a), cy + rr * math.sin(a)
    x0, y0 = on(a0)
    x1, y1 = on(a1)
    arc = "M%.1f %.1f A%d %d 0 1 1 %.1f %.1f" % (x0, y0, r, r, x1, y1)
    tx, ty = -math.sin(a1), math.cos(a1)
    nx, ny = math.cos(a1), math.sin(a1)
    head = "%.1f,%.1f %.1f,%.1f %.1f,%.1f" % (
        x1 + 9 * tx, y1 + 9 * ty, x1 + 9 * nx - 2 * tx, y1 + 9 * ny - 2 * ty,
        x1 - 9 * nx - 2 * tx, y1 - 9 * ny - 2 * ty)
    reset = icon_stroke(arc, 7) + icon_fill('<polygon points="%s"/>' % head)
    cmd_button("button_reset.svg", ORANGE, ORANGE_DARK, reset)
    cmd_button("button_reset_sel.svg", ORANGE, ORANGE_DARK, reset, pressed=True)

    info = icon_fill('<circle cx="38" cy="19" r="5.5"/>'
                     '<rect x="32.5" y="29" width="11" height="28" rx="4"/>'
                     '<rect x="28" y="29" width="12" height="6" rx="2"/>'
                     '<rect x="28" y="52" width="20" height="6" rx="2"/>')
    cmd_button("button_info.svg", TEAL, TEAL_DARK, info)
    cmd_button("button_info_sel.svg", TEAL, TEAL_DARK, info, pressed=True)

    # Exit: an arrow leaving through a door.
    exit_icon = (icon_stroke("M34 18 H22 V52 H34", 6) +
                 icon_stroke("M32 35 H54 M45 26 L54 35 L45 44", 6))
    cmd_button("button_exit.svg", RED, RED_DARK, exit_icon)
    cmd_button("button_exit_sel.svg", RED, RED_DARK, exit_icon, pressed=True)

    # Player count: one figure (normal) or two figures (selected toggle).
    one = icon_fill(person(38, 30, 1.0))
    two = icon_fill(person(29, 30, 0.85) + person(47, 30, 0.85))
    cmd_button("button_1p.svg", PURPLE, PURPLE_DARK, one)
    cmd_button("button_2p.svg", "#f0a818", "#9a6400", two, pressed=True, shade=False)

    # Start and the count-down.
    play = icon_fill('<path d="M30 16 L54 31 L30 46 Z" stroke="#ffffff" '
                     'stroke-width="4" stroke-linejoin="round"/>')
    cmd_button("button_start.svg", GREEN, GREEN_DARK, play)
    cmd_button("button_start_sel.svg", GREEN, GREEN_DARK, play, pressed=True)
    for n in (3, 2, 1):
        digit = shadowed_text(38, 54, 48, str(n), "#ffffff", dy=2)
        cmd_button("button_start_%d.svg" % n, "#ffb020", GOLD_DARK, digit, pressed=True,
                   shade=False)
    cmd_button("button_start_go.svg", "#3ddc84", GREEN_DARK, "", pressed=True,
               shade=False)

    # The language key of the title screen: a globe on a pill, the name of
    # the language drawn beside it by the screen.
    for pressed in (False, True):
        w, h = 120, 34
        top = 4 if pressed else 2
        b = '<rect x="2" y="6" width="116" height="27" rx="13.5" fill="#000000" fill-opacity="0.35"/>\n'
        b += '<rect x="2" y="5" width="116" height="27" rx="13.5" fill="#2b38a8"/>\n'
        b += '<rect x="2" y="%d" width="116" height="27" rx="13.5" fill="%s"/>\n' % (
            top, "#4654c8" if pressed else "#5a6cf0")
        b += ('<rect x="2.75" y="%.2f" width="114.5" height="25.5" rx="12.75" fill="none" '
              'stroke="#ffffff" stroke-opacity="0.45" stroke-width="1.5"/>\n' % (top + 0.75))
        g = ('<circle cx="18" cy="%d" r="8" fill="none" stroke="#ffffff" stroke-width="2"/>'
             '<ellipse cx="18" cy="%d" rx="3.5" ry="8" fill="none" stroke="#ffffff" stroke-width="1.5"/>'
             '<path d="M10 %d H26" stroke="#ffffff" stroke-width="1.5"/>\n' % (
                 top + 13, top + 13, top + 13))
        b += g
        save("button_language%s.svg" % ("_sel" if pressed else ""), w, h, b)


def game_select(name, color, dark, emblem, pressed):
    """204 x 65. The three buttons overlap by a row or two at their corners
    (title screen), so the face leaves two clear rows at the top and the
    base and its shadow take the bottom rows."""
    w, h = 204, 65
    d = lin("f", [(0, "#ffffff", 0.30), (0.55, "#ffffff", 0.0)])
    top = 6 if pressed else 2
    b = '<rect x="3" y="8" width="198" height="56" rx="16" fill="#000000" fill-opacity="0.35"/>\n'
    b += '<rect x="3" y="6" width="198" height="56" rx="16" fill="%s"/>\n' % dark
    b += '<rect x="3" y="%d" width="198" height="52" rx="16" fill="%s"/>\n' % (top, color)
    if pressed:
        b += ('<rect x="3" y="%d" width="198" height="52" rx="16" fill="#000000" '
              'fill-opacity="0.25"/>\n' % top)
        b += ('<rect x="4.5" y="%.1f" width="195" height="49" rx="15" fill="none" '
              'stroke="#000000" stroke-opacity="0.35" stroke-width="3"/>\n' % (top + 1.5))
    else:
        b += '<rect x="3" y="%d" width="198" height="52" rx="16" fill="url(#f)"/>\n' % top
        b += ('<rect x="4" y="%d" width="196" height="50" rx="15" fill="none" '
              'stroke="#ffffff" stroke-opacity="0.45" stroke-width="1.5"/>\n' % (top + 1))
    # The game's name (bold, 18 pixels, baseline at y 29) and the line
    # under it (11 pixels, baseline at y 46) are drawn by the screen, from
    # the string table, centred on x 126.
    inner = '<circle cx="31" cy="28" r="21" fill="#ffffff" fill-opacity="0.92"/>\n' + emblem
    b += '<g transform="translate(0 %d)">\n%s</g>\n' % (top - 2, inner)
    save(name, w, h, b, d)


def game_selects():
    tilt = ('<circle cx="31" cy="28" r="15" fill="none" stroke="%s" stroke-width="3"/>'
            '<circle cx="31" cy="28" r="5" fill="%s"/>'
            '<circle cx="22" cy="21" r="5.5" fill="#5a6478"/>'
            '<circle cx="20.5" cy="19.5" r="1.8" fill="#ffffff"/>\n' % (GREEN_DARK, GREEN_DARK))
    c4 = ""
    for (x, y, c) in ((23, 36, P1_RED), (39, 36, P2_BLUE), (31, 21, P1_RED)):
        c4 += '<circle cx="%d" cy="%d" r="7" fill="%s"/>' % (x, y, c)
    c4 += "\n"
    ttt = ('<path d="M19 17 L29 27 M29 17 L19 27" stroke="%s" stroke-width="4.5" '
           'stroke-linecap="round"/>'
           '<circle cx="37" cy="35" r="6.5" fill="none" stroke="%s" stroke-width="4.5"/>\n'
           % (P1_RED, P2_BLUE))
    for pressed in (False, True):
        sfx = "_sel" if pressed else ""
        game_select("select_tilt%s.svg" % sfx, "#1fae8a", "#0c6e56", tilt, pressed)
        game_select("select_c4%s.svg" % sfx, "#e0584a", "#97261c", c4, pressed)
        game_select("select_ttt%s.svg" % sfx, "#5a6cf0", "#2b38a8", ttt, pressed)


def turns():
    w, h = 144, 34

    # The words (PLAYER 1, GAME OVER; bold, 15 pixels, baseline at y 22,
    # centred on x 80) are drawn by the screen, from the string table.
    def pill(name, color, dark, mark):
        b = '<rect x="2" y="4" width="140" height="29" rx="14.5" fill="#000000" fill-opacity="0.35"/>\n'
        b += '<rect x="2" y="2" width="140" height="29" rx="14.5" fill="%s"/>\n' % color
        b += ('<rect x="2.75" y="2.75" width="138.5" height="27.5" rx="13.75" fill="none" '
              'stroke="%s" stroke-width="1.5"/>\n' % dark)
        b += '<circle cx="18" cy="16.5" r="10" fill="#ffffff"/>\n' + mark
        save(name, w, h, b)

    # Connect Four: the player's token.
    pill("turn_p1.svg", P1_RED, P1_RED_DARK,
         '<circle cx="18" cy="16.5" r="7" fill="%s"/>\n' % P1_RED)
    pill("turn_p2.svg", P2_BLUE, P2_BLUE_DARK,
         '<circle cx="18" cy="16.5" r="7" fill="%s"/>\n' % P2_BLUE)
    pill("turn_game_over.svg", "#59627e", "#343a52", star(18, 17, 8, GOLD_DARK))
    # Tic-tac-toe: the player's mark, X for player 1 and O for player 2.
    pill("turn_ttt_p1.svg", P1_RED, P1_RED_DARK,
         '<path d="M13.5 12 L22.5 21 M22.5 12 L13.5 21" stroke="%s" stroke-width="3.2" '
         'stroke-linecap="round"/>\n' % P1_RED)
    pill("turn_ttt_p2.svg", P2_BLUE, P2_BLUE_DARK,
         '<circle cx="18" cy="16.5" r="5.2" fill="none" stroke="%s" stroke-width="3"/>\n' % P2_BLUE)


# ---------------------------------------------------------------- boards

# Square columns and rows of the tic-tac-toe board (left/top edges, 79 px).
TTT_COLS = (10, 98, 186)
TTT_ROWS = (6, 96, 187)
# Token cells of Connect Four (left/top edges, 36 px).
C4_COLS = (8, 45, 82, 119, 156, 193, 230)
C4_ROWS = (8, 45, 82, 119, 156, 193, 230)


def ttt_board():
    w, h = 276, 272
    d = lin("b", [(0, "#23336a"), (1, "#18244e")])
    b = '<rect width="%d" height="%d" fill="%s"/>\n' % (w, h, "#0c1330")
    b += '<rect x="2" y="2" width="272" height="268" rx="12" fill="url(#b)"/>\n'
    b += ('<rect x="2.5" y="2.5" width="271" height="267" rx="12" fill="none" '
          'stroke="#6f86d8" stroke-opacity="0.6"/>\n')
    # Grid lines in the gaps between the squares.
    for x in (93.5, 181.5):
        b += '<rect x="%.1f" y="10" width="5" height="252" rx="2.5" fill="#8ea2ee"/>\n' % (x - 2.5)
    for y in (90.5, 181):
        b += '<rect x="12" y="%.1f" width="252" height="5" rx="2.5" fill="#8ea2ee"/>\n' % (y - 2.5)
    save("ttt_board.svg", w, h, b, d)


def ttt_square(name, mark):
    w = h = 79
    b = '<rect x="3" y="3" width="73" height="73" rx="12" fill="#2d3f7c"/>\n'
    b += ('<rect x="3.5" y="3.5" width="72" height="72" rx="11.5" fill="none" '
          'stroke="#ffffff" stroke-opacity="0.12"/>\n')
    b += mark
    save(name, w, h, b)


def ttt_marks():
    ttt_square("ttt_blank.svg", "")
    x = ('<path d="M23 25 L56 58 M56 25 L23 58" stroke="#000000" stroke-opacity="0.35" '
         'stroke-width="11" stroke-linecap="round"/>\n'
         '<path d="M23 22 L56 55 M56 22 L23 55" stroke="%s" stroke-width="11" '
         'stroke-linecap="round"/>\n'
         '<path d="M23 22 L56 55 M56 22 L23 55" stroke="#ffffff" stroke-opacity="0.25" '
         'stroke-width="3" stroke-linecap="round" transform="translate(-1 -2)"/>\n' % P1_RED)
    o = ('<circle cx="39.5" cy="41.5" r="17" fill="none" stroke="#000000" stroke-opacity="0.35" '
         'stroke-width="10"/>\n'
         '<circle cx="39.5" cy="39" r="17" fill="none" stroke="%s" stroke-width="10"/>\n'
         '<path d="M27 30 A15 15 0 0 1 40 24" fill="none" stroke="#ffffff" stroke-opacity="0.35" '
         'stroke-width="3" stroke-linecap="round"/>\n' % P2_BLUE)
    ttt_square("ttt_x.svg", x)
    ttt_square("ttt_o.svg", o)


def c4_boards():
    w, h = 276, 272
    # Back: the dark inside of the frame, seen through the empty holes.
    # A vertical gradient only: every row is one colour, one run.
    d = lin("in", [(0, "#0a1128"), (0.5, "#17265a"), (1, "#0a1128")])
    b = '<rect width="%d" height="%d" rx="12" fill="url(#in)"/>\n' % (w, h)
    save("c4_board.svg", w, h, b, d)

    # Front: a golden frame with 49 holes exactly where the tokens land. The
    # holes are slightly smaller than a token so its edge stays hidden.
    d = lin("g", [(0, "#ffd452"), (1, "#e9a800")])
    holes = ""
    rims = ""
    for x in C4_COLS:
        for y in C4_ROWS:
            cx, cy = x + 18, y + 18
            holes += "M%d %d a15 15 0 1 0 30 0 a15 15 0 1 0 -30 0 Z " % (cx - 15, cy)
            rims += ('<circle cx="%d" cy="%d" r="16" fill="none" stroke="#a86f00" '
                     'stroke-width="2"/>' % (cx, cy))
    frame = "M12 0 H264 A12 12 0 0 1 276 12 V260 A12 12 0 0 1 264 272 H12 A12 12 0 0 1 0 260 V12 A12 12 0 0 1 12 0 Z "
    b = '<path d="%s%s" fill="url(#g)" fill-rule="evenodd"/>\n' % (frame, holes)
    b += rims + "\n"
    b += ('<rect x="1" y="1" width="274" height="270" rx="11" fill="none" '
          'stroke="#fff0a8" stroke-width="2"/>\n')
    save("c4_board_front.svg", w, h, b, d)


def c4_token(name, color, dark, light):
    w = h = 36
    d = rad("t", [(0, light), (0.55, color), (1, dark)], cx="40%", cy="35%", r="65%")
    b = '<circle cx="18" cy="18" r="17.5" fill="url(#t)"/>\n'
    b += ('<circle cx="18" cy="18" r="11" fill="none" stroke="%s" stroke-width="2" '
          'stroke-opacity="0.7"/>\n' % dark)
    save(name, w, h, b, d)


def null_strip():
    # The invisible Connect Four column buttons: nothing at all to draw.
    save("null.svg", 35, 272, "")


def tilt_board():
    """The maze floor: a sand-coloured checker of 48-pixel tiles inside a
    thin rim. No walls: the ball rolls freely and only the edges stop it."""
    w, h = 384, 240
    b = '<rect width="%d" height="%d" fill="#6b4a2a"/>\n' % (w, h)
    b += '<rect x="2" y="2" width="380" height="236" fill="#e2c591"/>\n'
    for ty in range(5):
        for tx in range(8):
            if (tx + ty) % 2:
                x0, y0 = tx * 48, ty * 48
                x1, y1 = min(x0 + 48, 382), min(y0 + 48, 238)
                x0, y0 = max(x0, 2), max(y0, 2)
                b += '<rect x="%d" y="%d" width="%d" height="%d" fill="#d8b67c"/>\n' % (
                    x0, y0, x1 - x0, y1 - y0)
    b += '<rect x="2" y="2" width="380" height="2" fill="#000000" fill-opacity="0.18"/>\n'
    b += '<rect x="2" y="4" width="2" height="234" fill="#000000" fill-opacity="0.12"/>\n'
    save("tilt_board.svg", w, h, b)


def tilt_pieces():
    # Ball, 48 x 48: polished steel with a soft shadow.
    d = rad("s", [(0, "#ffffff"), (0.25, "#d7dde8"), (0.75, "#7d8798"), (1, "#3a4150")],
            cx="38%", cy="34%", r="70%")
    d += rad("sh", [(0, "#000000", 0.45), (1, "#000000", 0.0)])
    b = '<ellipse cx="27" cy="29" rx="21" ry="19" fill="url(#sh)"/>\n'
    b += '<circle cx="23" cy="23" r="19.5" fill="url(#s)"/>\n'
    b += '<circle cx="23" cy="23" r="19.5" fill="none" stroke="#2b303c" stroke-opacity="0.6"/>\n'
    save("tilt_ball.svg", 48, 48, b, d)

    # Goal, 62 x 62: a green cup with a flag.
    d = rad("gh", [(0, "#02140a"), (0.7, "#0b3d22"), (1, "#1d7a45")])
    b = '<circle cx="31" cy="31" r="29.5" fill="%s" fill-opacity="0.55"/>\n' % GREEN
    b += '<circle cx="31" cy="31" r="25" fill="none" stroke="#ffffff" stroke-width="3" stroke-dasharray="5 4"/>\n'
    b += '<circle cx="31" cy="31" r="29" fill="none" stroke="%s" stroke-width="1.5"/>\n' % GREEN_DARK
    b += '<circle cx="31" cy="31" r="17" fill="url(#gh)" stroke="#ffffff" stroke-width="2"/>\n'
    b += '<rect x="30" y="4" width="3" height="28" rx="1" fill="#f4f4f4"/>\n'
    b += '<path d="M33 5 L51 11 L33 17 Z" fill="%s" stroke="#8a0f1c" stroke-width="1"/>\n' % P1_RED
    save("tilt_goal.svg", 62, 62, b, d)

    # Trap, 62 x 62: a black pit inside a striped warning ring.
    d = rad("p", [(0, "#000000"), (0.75, "#0b0b12"), (1, "#2a2a38")])
    b = '<circle cx="31" cy="31" r="29" fill="%s"/>\n' % GOLD
    stripes = ""
    for i in range(12):
        a = math.radians(i * 30)
        a2 = math.radians(i * 30 + 15)
        r0, r1 = 20, 29
        stripes += ('<path d="M%.2f %.2f L%.2f %.2f A%d %d 0 0 1 %.2f %.2f L%.2f %.2f A%d %d 0 0 0 %.2f %.2f Z" fill="#1b1b1b"/>'
                    % (31 + r0 * math.cos(a), 31 + r0 * math.sin(a),
                       31 + r1 * math.cos(a), 31 + r1 * math.sin(a), r1, r1,
                       31 + r1 * math.cos(a2), 31 + r1 * math.sin(a2),
                       31 + r0 * math.cos(a2), 31 + r0 * math.sin(a2), r0, r0,
                       31 + r0 * math.cos(a), 31 + r0 * math.sin(a)))
    b += stripes + "\n"
    b += '<circle cx="31" cy="31" r="29" fill="none" stroke="#3a2a00" stroke-width="1.5"/>\n'
    b += '<circle cx="31" cy="31" r="20" fill="url(#p)" stroke="%s" stroke-width="2"/>\n' % RED_DARK
    save("tilt_trap.svg", 62, 62, b, d)


# ---------------------------------------------------------------- system

def sys_images():
    """Pictures the widget set draws: title-bar and scroll buttons (10 x 10
    glyphs centred on a 16 x 16 button face), check boxes and radio buttons
    (13 x 13) in every state, menu marks, small icons, pointer shapes and the
    touch calibration target."""
    ink = "#1e2438"

    def glyph(name, body, w=10, h=10):
        save("sys/" + name, w, h, body, root=THEME)

    glyph("close.svg", '<path d="M1.5 1.5 L8.5 8.5 M8.5 1.5 L1.5 8.5" stroke="%s" stroke-width="2" stroke-linecap="round"/>' % ink)
    glyph("max.svg", '<rect x="1" y="1" width="8" height="8" fill="none" stroke="%s" stroke-width="1.2"/><rect x="1" y="1" width="8" height="2.5" fill="%s"/>' % (ink, ink))
    glyph("min.svg", '<rect x="1" y="7" width="8" height="2" fill="%s"/>' % ink)
    glyph("restore.svg", '<rect x="3.5" y="0.5" width="6" height="6" fill="none" stroke="%s"/><rect x="0.5" y="3.5" width="6" height="6" fill="#ffffff" stroke="%s"/><rect x="0.5" y="3.5" width="6" height="2" fill="%s"/>' % (ink, ink, ink))
    glyph("sysmenu.svg", '<rect x="1" y="4" width="8" height="2" fill="%s"/>' % ink)
    glyph("up.svg", '<path d="M5 2 L9 7.5 L1 7.5 Z" fill="%s"/>' % ink)
    glyph("down.svg", '<path d="M5 8 L9 2.5 L1 2.5 Z" fill="%s"/>' % ink)
    glyph("left.svg", '<path d="M2 5 L7.5 1 L7.5 9 Z" fill="%s"/>' % ink)
    glyph("right.svg", '<path d="M8 5 L2.5 1 L2.5 9 Z" fill="%s"/>' % ink)
    glyph("check.svg", '<path d="M1.5 5.5 L4 8 L8.5 2" fill="none" stroke="%s" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"/>' % ink)
    glyph("dot.svg", '<circle cx="5" cy="5" r="2.6" fill="%s"/>' % ink)

    # Check boxes and radio buttons: on/off x normal/disabled/focused.
    states = {"": ("#ffffff", "#4a5378", "#1e2438"),
              "_dis": ("#e4e6ec", "#a4a9b8", "#9aa0b2"),
              "_foc": ("#ffffff", "#2f86ff", "#1e2438")}
    for sfx, (face, edge, mark) in states.items():
        ring = ' stroke-width="2"' if sfx == "_foc" else ""
        base = '<rect x="1" y="1" width="11" height="11" rx="2" fill="%s" stroke="%s"%s/>' % (face, edge, ring)
        tick = '<path d="M3.5 6.5 L5.5 8.8 L9.5 3.8" fill="none" stroke="%s" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"/>' % mark
        glyph("check_on%s.svg" % sfx, base + tick, 13, 13)
        glyph("check_off%s.svg" % sfx, base, 13, 13)
        circ = '<circle cx="6.5" cy="6.5" r="5.5" fill="%s" stroke="%s"%s/>' % (face, edge, ring)
        glyph("radio_on%s.svg" % sfx, circ + '<circle cx="6.5" cy="6.5" r="2.6" fill="%s"/>' % mark, 13, 13)
        glyph("radio_off%s.svg" % sfx, circ, 13, 13)

    # 16 x 16 icons.
    def icon(name, body):
        glyph(name, body, 16, 16)

    icon("win_icon.svg", '<rect x="1" y="2" width="14" height="12" rx="1.5" fill="#ffffff" stroke="%s"/><rect x="1" y="2" width="14" height="3.5" rx="1" fill="%s"/>' % (ink, P2_BLUE))
    icon("drag.svg", "".join('<circle cx="%d" cy="%d" r="1.2" fill="%s"/>' % (x, y, ink) for x in (6, 10) for y in (4, 8, 12)))
    icon("file_small.svg", '<path d="M3.5 1.5 H9.5 L12.5 4.5 V14.5 H3.5 Z" fill="#ffffff" stroke="%s"/><path d="M9.5 1.5 V4.5 H12.5" fill="none" stroke="%s"/>' % (ink, ink))
    icon("home.svg", '<path d="M2 8 L8 2.5 L14 8" fill="none" stroke="%s" stroke-width="1.6" stroke-linejoin="round"/><path d="M4 7.5 V14 H12 V7.5" fill="#ffffff" stroke="%s"/><rect x="7" y="10" width="2.5" height="4" fill="%s"/>' % (ink, ink, ink))
    icon("refresh.svg", '<path d="M12.5 8 A4.5 4.5 0 1 1 10.5 4.3" fill="none" stroke="%s" stroke-width="1.7"/><path d="M9 1.5 L13 4 L9 6.5 Z" fill="%s"/>' % (ink, ink))
    icon("up_dir.svg", '<path d="M1.5 4.5 H6 L7.5 6 H14.5 V13.5 H1.5 Z" fill="%s" stroke="%s"/><path d="M8 12 V8 M6 10 L8 8 L10 10" fill="none" stroke="%s" stroke-width="1.4"/>' % (GOLD, GOLD_DARK, ink))
    icon("filter.svg", '<path d="M1.5 2.5 H14.5 L9.5 8.5 V13.5 L6.5 12 V8.5 Z" fill="#ffffff" stroke="%s" stroke-linejoin="round"/>' % ink)
    # Pointer shapes.
    icon("mouse.svg", '<path d="M2.5 1.5 L2.5 13 L5.5 10.2 L7.8 14.5 L9.6 13.6 L7.4 9.5 L11.5 9.5 Z" fill="#ffffff" stroke="#000000" stroke-linejoin="round"/>')
    icon("ibeam.svg", '<path d="M5 2 H11 M5 14 H11 M8 2 V14" stroke="#000000" stroke-width="1.5"/>')
    icon("hand.svg", '<path d="M6 14.5 L3 9.5 Q2.5 8 4 8.3 L5.5 10 V2.5 Q6.5 1.2 7.5 2.5 V7 H8 V5.5 Q9 4.5 10 5.5 V7.2 Q11 6.4 12 7.3 V8 Q13 7.4 13.8 8.4 V11.5 L12.5 14.5 Z" fill="#ffffff" stroke="#000000" stroke-linejoin="round"/>')

    def arrow2(name, x1, y1, x2, y2):
        ang = math.atan2(y2 - y1, x2 - x1)

        def headp(x, y, a):
            return "M%.1f %.1f L%.1f %.1f L%.1f %.1f Z" % (
                x, y, x - 4.5 * math.cos(a - 0.5), y - 4.5 * math.sin(a - 0.5),
                x - 4.5 * math.cos(a + 0.5), y - 4.5 * math.sin(a + 0.5))
        icon(name, '<path d="M%.1f %.1f L%.1f %.1f" stroke="#000000" stroke-width="1.6"/>'
             '<path d="%s %s" fill="#000000"/>' % (x1, y1, x2, y2, headp(x2, y2, ang),
                                                   headp(x1, y1, ang + math.pi)))
    arrow2("size_nesw.svg", 2.5, 13.5, 13.5, 2.5)
    arrow2("size_nwse.svg", 2.5, 2.5, 13.5, 13.5)
    arrow2("size_horz.svg", 1.5, 8, 14.5, 8)
    arrow2("size_vert.svg", 8, 1.5, 8, 14.5)

    # Calibration target, 31 x 31: the centre pixel (15, 15) is the point
    # the touch is sampled at, so the cross-hair meets exactly there.
    b = '<circle cx="15.5" cy="15.5" r="13" fill="#ffffff" fill-opacity="0.9" stroke="%s" stroke-width="2.5"/>\n' % P1_RED
    b += '<circle cx="15.5" cy="15.5" r="6.5" fill="none" stroke="%s" stroke-width="2"/>\n' % P1_RED
    b += '<rect x="15" y="0" width="1" height="31" fill="#000000"/>\n'
    b += '<rect x="0" y="15" width="31" height="1" fill="#000000"/>\n'
    b += '<rect x="14" y="14" width="3" height="3" fill="%s"/>\n' % P1_RED
    save("sys/cal_target.svg", 31, 31, b, root=THEME)


def main():
    background()
    about_bg()
    winners()
    headings()
    logo()
    buttons()
    game_selects()
    turns()
    ttt_board()
    ttt_marks()
    c4_boards()
    c4_token("c4_red.svg", P1_RED, "#8c0f1f", "#ff9aa4")
    c4_token("c4_blue.svg", P2_BLUE, "#0f3a8c", "#9cc6ff")
    null_strip()
    tilt_board()
    tilt_pieces()
    sys_images()
    if CHECK:
        for rel in stale:
            print("out of date: %s" % rel, file=sys.stderr)
        sys.exit(1 if stale else 0)
    print("wrote %d SVG files under %s and %s" % (len(written), IMAGES, THEME), file=sys.stderr)


if __name__ == "__main__":
    main()
