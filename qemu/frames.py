#!/usr/bin/env python3
"""Sums up frame logs of the emulated Cortex-M4 board (kexqemu --frame-log).

    frames.py [--list] [--worst N] LOG            one run: its frames (--list),
                                                  the worst, the share over
                                                  budget, worst per screen and kind
    frames.py --table NAME=LOG [NAME=LOG ...]     several runs: one Markdown table

A log has one line per presented frame, fields separated by tabs: number,
virtual ms, the frame's own instructions (those since the later of the frame
before and the end of the last idle spell of a refresh, 16.7 ms, or more),
instructions since the frame before, heap in use, kind of update, screen,
bounds of the areas redrawn, pixels redrawn, areas redrawn, overlays composed,
what made the areas invalid. A frame is over budget when its own instructions
are; the start-up is the instructions since the frame before of its frames,
summed: boot to the first frame with something drawn. The output depends on
the logs alone, so that the same image and scripts print the same text.
"""
import argparse
import sys

# One refresh of the 60 Hz panel at the K70's 120 MHz and 1.5 cycles per
# instruction: 1.33 million instructions.
BUDGET = 1_330_000
KINDS = ["start-up", "screen change", "fade step", "slide step", "falling token", "ball step",
         "button press", "other"]


class Frame:
    def __init__(self, run, fields):
        self.run = run
        self.number = int(fields[0])
        self.ms = fields[1]
        self.instructions = int(fields[2])
        self.since_last = int(fields[3])
        self.heap = int(fields[4])
        self.kind = fields[5]
        self.screen = fields[6]
        self.bounds = fields[7]
        self.pixels = int(fields[8])
        self.areas = int(fields[9])
        self.overlays = fields[10]
        self.causes = fields[11]

    def where(self, with_run):
        place = f"{self.run} #{self.number}" if with_run else f"#{self.number}"
        return f"{place} ({self.kind}, {self.screen}, redrawn {self.bounds})"


def read_log(run, path):
    frames = []
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            fields = line.rstrip("\n").split("\t")
            if len(fields) != 12:
                sys.exit(f"frames.py: {path}:{n}: {len(fields)} fields, not 12 (an old frame log?)")
            frames.append(Frame(run, fields))
    return frames


def count(v):
    return f"{v:,}"


def share(part, whole):
    return f"{part} ({100.0 * part / whole:.1f} %)" if whole else "0"


def kinds_in_order(frames):
    # Every kind, also one no frame had, so that tables of two builds match row for row.
    seen = {f.kind for f in frames}
    return [k for k in KINDS if k != "start-up"] + sorted(seen - set(KINDS))


def screens_in_order(frames):
    order = []
    for f in frames:
        if f.screen not in order:
            order.append(f.screen)
    return order


def startup(frames):
    """The start-up's frames of one run and their instructions summed."""
    first = [f for f in frames if f.kind == "start-up"]
    return first, sum(f.since_last for f in first)


def worst(frames):
    # The earliest of equal counts, so that the choice is stable.
    return max(frames, key=lambda f: (f.instructions, -f.number)) if frames else None


def group_rows(frames, label, key, with_run):
    rows = []
    for name in key(frames):
        group = [f for f in frames if (f.kind if label == "kind" else f.screen) == name]
        if not group:
            rows.append(f"| {label}: {name} | 0 | - | - | none in these runs |")
            continue
        w = worst(group)
        over = sum(1 for f in group if f.instructions > BUDGET)
        rows.append(f"| {label}: {name} | {len(group)} | {share(over, len(group))} | "
                    f"{count(w.instructions)} | {w.where(with_run)} |")
    return rows


def table(runs):
    """One Markdown table over the runs: [(name, frames)]."""
    with_run = len(runs) > 1
    frames = [f for _, fs in runs for f in fs]
    rest = [f for f in frames if f.kind != "start-up"]
    out = [f"Frames on the emulated Cortex-M4 (budget {count(BUDGET)} instructions a frame: "
           "120 MHz, 1.5 cycles per instruction, 60 Hz); runs: "
           + ", ".join(f"{name} ({len(fs)} frames)" for name, fs in runs) + ".",
           "",
           "| Frames | Count | Over budget | Worst (instructions) | Worst frame |",
           "|---|---:|---:|---:|---|"]
    w = worst(rest)
    if w:
        over = sum(1 for f in rest if f.instructions > BUDGET)
        out.append(f"| **all but start-up** | {len(rest)} | {share(over, len(rest))} | "
                   f"**{count(w.instructions)}** | {w.where(with_run)} |")
    # The start-up of each run: boot to its first drawn frame, summed.
    ups = [(name, *startup(fs)) for name, fs in runs]
    ups = [u for u in ups if u[1]]
    if ups:
        name, first, total = max(ups, key=lambda u: u[2])
        place = f"{name} " if with_run else ""
        out.append(f"| **start-up** (boot to the first drawn frame, summed) | {len(first)} | - | "
                   f"**{count(total)}** | {place}#{first[0].number}-#{first[-1].number} |")
    out += group_rows(rest, "kind", kinds_in_order, with_run)
    out += group_rows(rest, "screen", screens_in_order, with_run)
    return out


def listing(frames):
    head = ("frame", "ms", "instructions", "since last", "kind", "screen", "redrawn", "pixels",
            "areas", "overlays", "cause")
    rows = [head] + [(str(f.number), f.ms, count(f.instructions), count(f.since_last), f.kind,
                      f.screen, f.bounds, count(f.pixels), str(f.areas), f.overlays, f.causes)
                     for f in frames]
    widths = [max(len(r[i]) for r in rows) for i in range(len(head))]
    right = {0, 1, 2, 3, 7, 8}
    return ["  ".join(c.rjust(w) if i in right else c.ljust(w)
                      for i, (c, w) in enumerate(zip(r, widths))).rstrip() for r in rows]


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--list", action="store_true", help="every frame, one a line")
    p.add_argument("--worst", type=int, default=10, help="how many of the worst frames (10)")
    p.add_argument("--table", action="store_true", help="logs are NAME=LOG: one table over them")
    p.add_argument("logs", nargs="+")
    a = p.parse_args()
    if a.table:
        runs = []
        for item in a.logs:
            name, sep, path = item.partition("=")
            if not sep:
                sys.exit(f"frames.py: {item}: give NAME=LOG")
            runs.append((name, read_log(name, path)))
        print("\n".join(table(runs)))
        return
    if len(a.logs) != 1:
        sys.exit("frames.py: one LOG (or --table NAME=LOG ...)")
    frames = read_log("", a.logs[0])
    if a.list:
        print("\n".join(listing(frames)))
        print()
    print(f"The {min(a.worst, len(frames))} worst frames:")
    print()
    for f in sorted(frames, key=lambda f: (-f.instructions, f.number))[:a.worst]:
        print(f"  {count(f.instructions):>12}  {f.where(False)}")
    print()
    print("\n".join(table([("run", frames)])))


if __name__ == "__main__":
    main()
