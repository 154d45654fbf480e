#!/usr/bin/python3
# Draws the five Steam library pictures of Quillmoor beside this script:
# steam-portrait.png, steam-wide.png, steam-hero.png, steam-logo.png and
# steam-icon.png.
#
#   /usr/bin/python3 assets/make_steam_art.py
#
# Needs Debian's python3-pil and fonts-dejavu-core; optipng, when on PATH,
# squeezes the files afterwards. The output is the same bytes on every run.

import math
import os
import random
import shutil
import struct
import subprocess
import sys
import zlib

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
FONT_DIR = "/usr/share/fonts/truetype/dejavu"
TITLE_FONT = os.path.join(FONT_DIR, "DejaVuSerif-Bold.ttf")
TITLE = "QUILLMOOR"

# The launcher's dark theme (src/app/window.h) and a near-black for rims.
BORDER = (0x2E, 0x33, 0x3D)
TEXT = (0xE8, 0xE6, 0xE3)
MUTED = (0x8A, 0x8F, 0x98)
ACCENT = (0xE8, 0x87, 0x3A)
INK = (0x0B, 0x0C, 0x0F)

# Edges are drawn this many times larger and scaled down for anti-aliasing.
SS = 4


def mix(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


# ---------------------------------------------------------------- drawing


def coverage(size, polys, draw_fn=None, margin=2.0, ss=SS):
    """An anti-aliased mask of the shapes, cut to their box: (mask, origin)."""
    pts = [p for poly in polys for p in poly]
    x0 = max(0, math.floor(min(p[0] for p in pts) - margin))
    y0 = max(0, math.floor(min(p[1] for p in pts) - margin))
    x1 = min(size[0], math.ceil(max(p[0] for p in pts) + margin))
    y1 = min(size[1], math.ceil(max(p[1] for p in pts) + margin))
    if x1 <= x0 or y1 <= y0:
        return None
    mask = Image.new("L", ((x1 - x0) * ss, (y1 - y0) * ss), 0)
    d = ImageDraw.Draw(mask)
    P = lambda x, y: ((x - x0) * ss, (y - y0) * ss)  # noqa: E731
    if draw_fn is None:
        for poly in polys:
            d.polygon([P(x, y) for x, y in poly], fill=255)
    else:
        draw_fn(d, P, ss)
    return mask.resize((x1 - x0, y1 - y0), Image.LANCZOS), (x0, y0)


def paint(img, polys, colour, alpha=255, draw_fn=None, margin=2.0, blur=0.0):
    """Fills shapes given in picture pixels onto img, anti-aliased."""
    cov = coverage(img.size, polys, draw_fn, margin)
    if cov is None:
        return
    mask, at = cov
    if blur:
        mask = mask.filter(ImageFilter.GaussianBlur(blur))
    composite(img, mask, colour, alpha, at)


def composite(img, mask, colour, alpha, at):
    if alpha != 255:
        mask = mask.point(lambda v: v * alpha // 255)
    layer = Image.new("RGBA", mask.size, colour + (0,))
    layer.putalpha(mask)
    img.alpha_composite(layer, at)


def circle(cx, cy, r, n=None):
    n = n or max(48, int(r * 1.5))
    return [(cx + r * math.cos(2 * math.pi * i / n),
             cy + r * math.sin(2 * math.pi * i / n)) for i in range(n)]


def streak(x0, x1, y, thick):
    """A long thin lens, pointed at both ends: mist and thin cloud."""
    n = 48
    top = [(x0 + (x1 - x0) * i / n, y - thick / 2 * math.sin(math.pi * i / n) ** 0.6)
           for i in range(n + 1)]
    return top + [(x, 2 * y - yy) for x, yy in top[-2:0:-1]]


# ------------------------------------------------------------------ scene

# Ridges far to near: base height and (amplitude, frequency, phase) waves,
# all in units of the picture height so every format shows the same moor.
RIDGES = [
    (0.640, [(0.030, 1.3, 0.4), (0.012, 3.7, 1.9), (0.004, 9.1, 0.3)]),
    (0.700, [(0.040, 1.0, 2.6), (0.014, 2.9, 0.7), (0.005, 7.3, 2.2)]),
    (0.775, [(0.050, 0.8, 4.1), (0.016, 2.3, 3.3), (0.005, 6.1, 1.1)]),
    (0.870, [(0.055, 0.6, 1.2), (0.018, 1.9, 5.0), (0.006, 5.3, 0.8)]),
]
RIDGE_COLOURS = [
    (0x33, 0x38, 0x44),
    (0x26, 0x2A, 0x34),
    (0x1A, 0x1D, 0x24),
    (0x10, 0x12, 0x16),
]
# The sky's top is a shade under the launcher's window background #15171C.
SKY_TOP = (0x10, 0x12, 0x17)
SKY_LOW = (0x2A, 0x29, 0x2D)


def ridge_y(layer, xw):
    base, waves = RIDGES[layer]
    return base + sum(a * math.sin(f * xw * 2 * math.pi / 2.2 + p)
                      for a, f, p in waves)


def draw_scene(img, moon, moon_r, drop=0.0, shift=0.0, stars=40, detail=True):
    """Night moor: sky, stars, a low moon with halo rings, ridges, mist."""
    w, h = img.size
    # The sky rows are flat colours, which PNG packs almost to nothing.
    sky = Image.new("RGBA", (1, h))
    horizon = (RIDGES[0][0] + drop) * h
    for y in range(h):
        t = min(1.0, max(0.0, y / horizon)) ** 1.6
        sky.putpixel((0, y), mix(SKY_TOP, SKY_LOW, t) + (255,))
    img.paste(sky.resize((w, h), Image.NEAREST), (0, 0))

    mx, my = moon[0] * w, moon[1] * h
    r = moon_r * h

    rnd = random.Random(1808)
    placed = 0
    while placed < stars:
        x, y = rnd.uniform(0, w), rnd.uniform(0, h * 0.55)
        if math.hypot(x - mx, y - my) < r * 2.6:
            continue
        placed += 1
        size = h * rnd.choice((0.0013, 0.0016, 0.0022))
        paint(img, [circle(x, y, max(0.7, size))], MUTED, rnd.choice((110, 150, 200)))

    # Halo as flat steps: a deliberate look, not a broken gradient.
    # The icon keeps one step: at 32 pixels more would be noise.
    halo = ((2.2, 10), (1.7, 17), (1.32, 28)) if detail else ((1.3, 40),)
    for k, a in halo:
        paint(img, [circle(mx, my, r * k)], ACCENT, a)
    paint(img, [circle(mx, my, r)], ACCENT)
    # Thin cloud streaks across the moon's face.
    cloud = mix(SKY_LOW, ACCENT, 0.22)
    clouds = ((0.22, -1.35, 0.6, 0.075), (0.46, -0.4, 1.55, 0.06)) if detail else ()
    for dy, x0, x1, th in clouds:
        paint(img, [streak(mx + x0 * r, mx + x1 * r, my + dy * r, th * r)], cloud)

    step = max(2.0, w / 600)
    xs = [i * step for i in range(int(w / step) + 2)]
    mist = [  # (over ridge, y offset, start, length, thickness, alpha), in h units
        (0, 0.012, 0.05, 0.48, 0.010, 38),
        (0, 0.030, 0.75, 0.34, 0.007, 30),
        (1, 0.018, 0.30, 0.56, 0.010, 32),
        (1, 0.040, 1.05, 0.32, 0.007, 26),
        (2, 0.022, 0.55, 0.42, 0.008, 24),
    ]
    for i, colour in enumerate(RIDGE_COLOURS):
        line = [(x, (ridge_y(i, x / h + shift) + drop) * h) for x in xs]
        hill = line + [(xs[-1], h + 2), (0, h + 2)]
        paint(img, [hill], colour)
        bands = []
        for layer, dy, sx, length, th, a in mist:
            if layer != i:
                continue
            period = 1.55
            x = (sx - shift % period) * h
            while x < w:
                y = (RIDGES[i][0] + drop + dy) * h
                bands.append((streak(x, x + length * h, y, th * h), a))
                x += period * h
        if not bands:
            continue

        # Mist lies on this ridge's face only; the next ridge hides its lower half.
        def mist_fn(d, P, ss, bands=bands):
            for poly, a in bands:
                d.polygon([P(*p) for p in poly], fill=a)
        fog, at = coverage(img.size, [hill], mist_fn)
        ground, _ = coverage(img.size, [hill])
        composite(img, ImageChops.multiply(fog, ground), MUTED, 255, at)


# ------------------------------------------------------------------ quill


def quill_polys(x, y, length, angle_deg):
    """A feather pen, nib at (x, y), leaning angle_deg from upright.

    Returns (vane, shaft, nib, cuts), polygons in picture pixels; the cuts
    are the splits in the vane and are erased from it.
    """
    L = length
    ang = math.radians(angle_deg)
    ca, sa = math.cos(ang), math.sin(ang)

    def place(u, v):
        # u runs from the nib (0) to the tip (1) along the shaft, v across.
        bend = 0.09 * L * u * u
        px, py = v + bend, -u * L
        return (x + px * ca - py * sa, y + px * sa + py * ca)

    def profile(t):  # vane width, t from 0 at its root to 1 at its tip
        return math.sin(math.pi * t ** 0.8) ** 0.75

    v0, n = 0.27, 120  # the vane covers u in [v0, 1]
    left, right = [], []
    for i in range(n + 1):
        t = i / n
        u = v0 + (1 - v0) * t
        wdt = profile(t) * L
        left.append(place(u, -0.125 * wdt))
        right.append(place(u, 0.07 * wdt))
    vane = left + right[::-1]

    shaft = []
    m = 40
    for i in range(m + 1):  # from nib to near the tip, tapering
        u = 0.03 + 0.93 * i / m
        shaft.append(place(u, -0.011 * L * (1 - 0.85 * i / m)))
    for i in range(m, -1, -1):
        u = 0.03 + 0.93 * i / m
        shaft.append(place(u, 0.011 * L * (1 - 0.85 * i / m)))
    nib = [place(0.03, -0.011 * L), place(0.0, 0.002 * L), place(0.03, 0.011 * L)]

    def cut(u, side, depth, width):
        # A split in the vane follows the barbs: in from the edge, towards the nib.
        t = (u - v0) / (1 - v0)
        edge = profile(t) * L * (-0.125 if side < 0 else 0.07)
        return [place(u + width, edge * 1.4), place(u - width, edge * 1.4),
                place(u - 0.06, edge * (1 - depth)), place(u - 0.055, edge * (1 - depth))]

    cuts = [cut(0.66, -1, 0.6, 0.02), cut(0.84, -1, 0.5, 0.016),
            cut(0.55, 1, 0.65, 0.016)]
    return vane, shaft, nib, cuts


def draw_quill(img, x, y, length, angle, outline=None):
    """The quill, nib at (x, y); outline is (colour, width, alpha) or None."""
    vane, shaft, nib, cuts = quill_polys(x, y, length, angle)

    def vane_fn(d, P, ss):
        d.polygon([P(*p) for p in vane], fill=255)
        for c in cuts:
            d.polygon([P(*p) for p in c], fill=0)

    if outline:
        colour, width, alpha = outline

        def out_fn(d, P, ss):
            for poly in (vane, shaft, nib):
                pts = [P(*p) for p in poly]
                d.polygon(pts, fill=255)
                d.line(pts + [pts[0]], fill=255, width=round(width * 2 * ss),
                       joint="curve")
        paint(img, [vane, shaft, nib], colour, alpha, draw_fn=out_fn, margin=width + 2)
    paint(img, [vane], TEXT, draw_fn=vane_fn)
    paint(img, [shaft, nib], ACCENT)


# ------------------------------------------------------------------- title


def title_metrics(size, tracking=0.16):
    """The font, each letter's x offset, the width and the cap height."""
    font = ImageFont.truetype(TITLE_FONT, round(size * SS))
    xs, x = [], 0.0
    for ch in TITLE:
        xs.append(x)
        x += font.getlength(ch) / SS + size * tracking
    width = x - size * tracking
    cap = -font.getbbox("H", anchor="ls")[1] / SS
    return font, xs, width, cap


def draw_title(img, left, baseline, size, outline=None):
    """Letter-spaced title, left edge and baseline in picture pixels."""
    font, xs, width, cap = title_metrics(size)
    box = [[(left - size * 0.2, baseline - cap - size * 0.3),
            (left + width + size * 0.2, baseline + size * 0.35)]]

    def text_fn(grow):
        def fn(d, P, ss):
            for ch, dx in zip(TITLE, xs):
                d.text(P(left + dx, baseline), ch, font=font, fill=255, anchor="ls",
                       stroke_width=round(grow * ss), stroke_fill=255)
        return fn

    if outline:
        colour, grow, alpha = outline
        # A soft shadow first, then a thin rim, so it reads on any background.
        paint(img, box, colour, alpha // 2, draw_fn=text_fn(grow * 2),
              margin=grow * 6, blur=grow * 1.5)
        paint(img, box, colour, alpha, draw_fn=text_fn(grow))
    paint(img, box, TEXT, draw_fn=text_fn(0))


def ink_rule(x0, x1, y, thick):
    """The stroke the quill has just drawn: full at the nib, thinning away."""
    top, bottom = [], []
    n = 80
    for i in range(n + 1):
        t = i / n
        half = thick / 2 * (1 - 0.8 * t ** 1.4)
        px = x0 + (x1 - x0) * t
        top.append((px, y - half))
        bottom.append((px, y + half))
    end = [(x0 - thick / 2 * math.sin(math.pi * i / 12), y + thick / 2 * math.cos(math.pi * i / 12))
           for i in range(1, 12)]
    return top + bottom[::-1] + end


def lockup_metrics(size):
    """Where the quill and title sit, relative to the nib at (0, 0)."""
    _, _, width, cap = title_metrics(size)
    quill_len = cap * 3.1
    angle = 30
    rule_drop = cap * 0.42  # the nib rests on the rule, below the baseline
    vane, shaft, nib, cuts = quill_polys(0, 0, quill_len, angle)
    # The title starts clear of the quill at the letters' height.
    band = [p for p in vane if -rule_drop - cap * 1.05 <= p[1] <= -rule_drop + cap * 0.1]
    tx = max(p[0] for p in band) + cap * 0.32
    left = min(p[0] for p in vane + shaft + nib)
    right = tx + width
    top = min(p[1] for p in vane)
    return dict(quill_len=quill_len, angle=angle, rule_drop=rule_drop, tx=tx,
                left=left, right=right, top=top, cap=cap, width=width)


def size_for_width(target):
    """The font size whose lockup is this wide."""
    lo, hi = 4.0, 400.0
    for _ in range(40):
        mid = (lo + hi) / 2
        m = lockup_metrics(mid)
        if m["right"] - m["left"] > target:
            hi = mid
        else:
            lo = mid
    return lo


def draw_lockup(img, left, baseline, size, outline=False):
    """Quill, title and the ink rule, the lockup's left edge at left."""
    m = lockup_metrics(size)
    cap = m["cap"]
    nx, ny = left - m["left"], baseline + m["rule_drop"]
    rule = ink_rule(nx, nx + m["right"], ny, cap * 0.085)
    if outline:
        rim = cap * 0.035

        def rule_fn(d, P, ss):
            pts = [P(*p) for p in rule]
            d.polygon(pts, fill=255)
            d.line(pts + [pts[0]], fill=255, width=round(rim * 2 * ss), joint="curve")
        paint(img, [rule], INK, 230, draw_fn=rule_fn, margin=rim + 2)
    paint(img, [rule], ACCENT)
    draw_quill(img, nx, ny, m["quill_len"], m["angle"],
               outline=(INK, cap * 0.035, 230) if outline else None)
    draw_title(img, nx + m["tx"], baseline, size,
               outline=(INK, cap * 0.035, 230) if outline else None)


def lockup_box(size):
    """Width, height above the baseline and depth below it."""
    m = lockup_metrics(size)
    return m["right"] - m["left"], -m["top"] - m["rule_drop"], m["rule_drop"] + m["cap"] * 0.05


# ---------------------------------------------------------------- pictures


def portrait():
    # The icon's moon and quill large, the title across the lower third.
    w, h = 600, 900
    img = Image.new("RGBA", (w, h))
    draw_scene(img, (0.52, 0.33), 0.13, drop=-0.01, shift=0.35, stars=34)
    draw_quill(img, w * 0.30, h * 0.60, h * 0.47, 30)
    size, target = 100.0, w * 0.82
    size *= target / title_metrics(size)[2]
    _, _, width, cap = title_metrics(size)
    left, baseline = (w - width) / 2, h * 0.815
    paint(img, [ink_rule(left, left + width, baseline + cap * 0.42, cap * 0.085)], ACCENT)
    draw_title(img, left, baseline, size)
    return img


def wide():
    w, h = 920, 430
    img = Image.new("RGBA", (w, h))
    draw_scene(img, (0.79, 0.38), 0.15, drop=0.0, shift=1.1, stars=30)
    size = size_for_width(w * 0.58)
    draw_lockup(img, w * 0.065, h * 0.55, size)
    return img


def hero():
    img = Image.new("RGBA", (3840, 1240))
    draw_scene(img, (0.66, 0.34), 0.13, drop=0.0, shift=0.0, stars=120)
    return img


def logo():
    w, h = 1280, 720
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    size = size_for_width(w * 0.9)
    width, above, below = lockup_box(size)
    draw_lockup(img, (w - width) / 2, (h - above - below) / 2 + above, size, outline=True)
    return img


def icon():
    n = 256
    img = Image.new("RGBA", (n, n), (0, 0, 0, 0))
    inset, rad = 8, 48
    box = [[(0, 0), (n, n)]]

    def rounded(grow):
        def fn(d, P, ss):
            d.rounded_rectangle([P(inset - grow, inset - grow),
                                 P(n - inset + grow, n - inset + grow)],
                                radius=(rad + grow) * ss, fill=255)
        return fn
    paint(img, box, BORDER, draw_fn=rounded(3), margin=0)
    tile = Image.new("RGBA", (n, n))
    draw_scene(tile, (0.64, 0.36), 0.22, drop=0.05, shift=0.7, stars=0, detail=False)
    draw_quill(tile, 74, 220, 214, 30)
    mask = coverage(img.size, box, rounded(0), margin=0)[0]
    tile.putalpha(mask)
    img.alpha_composite(tile)
    return img


# ------------------------------------------------------------------ saving


def check_png(path, size):
    """RGBA, 8 bits, not interlaced, the right size: read from the header."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        sys.exit(f"{path}: not a PNG")
    w, h, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", data[16:29])
    with Image.open(path) as im:
        mode = im.mode
    if (w, h) != size or depth != 8 or ctype != 6 or interlace != 0 or mode != "RGBA":
        sys.exit(f"{path}: {w}x{h} depth {depth} colour type {ctype} "
                 f"interlace {interlace} mode {mode}, wanted {size[0]}x{size[1]} RGBA")
    if zlib.crc32(data[12:29]) != struct.unpack(">I", data[29:33])[0]:
        sys.exit(f"{path}: bad IHDR checksum")


def main():
    pictures = [
        ("steam-portrait.png", portrait, (600, 900)),
        ("steam-wide.png", wide, (920, 430)),
        ("steam-hero.png", hero, (3840, 1240)),
        ("steam-logo.png", logo, (1280, 720)),
        ("steam-icon.png", icon, (256, 256)),
    ]
    optipng = shutil.which("optipng")
    for name, make, size in pictures:
        path = os.path.join(HERE, name)
        img = make()
        assert img.mode == "RGBA" and img.size == size, name
        img.save(path, "PNG", optimize=True)
        check_png(path, size)
        if optipng:
            subprocess.run([optipng, "-quiet", "-o5", "-nc", "-nb", "-strip", "all", path],
                           check=True)
            check_png(path, size)
        print(f"{name}: {size[0]}x{size[1]} RGBA, {os.path.getsize(path)} bytes")


if __name__ == "__main__":
    main()
