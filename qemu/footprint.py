#!/usr/bin/env python3
"""Footprint of the linked image from the linker's map file: text, data and
bss of every input section, summed by part (library, application, zlib,
C/C++ runtime, the board) and printed against the K70's 1 MB flash and
128 kB SRAM (frame buffers, surfaces and the heap live in external memory)."""
import re
import sys

FLASH, SRAM = 1024 * 1024, 128 * 1024
LIBRARY = ("libkex_rtos", "libkex_core", "libkex_screendrv", "libkex_resources",
           "libkex_widgets", "libkex_touchdrv", "libkex_gamelib", "libkex_alloc")
PARTS = ("library", "application", "zlib", "C/C++ runtime", "board")


def part_of(path):
    name = path.split("/")[-1]
    if "libkex_gui_files" in path:
        return "application"
    if any(lib in path for lib in LIBRARY):
        return "library"
    if "libkex_qemu_zlib" in path:
        return "zlib"
    if any(lib in path for lib in ("libkex_qemu_board", "libkex_qemu_frontend", "libkex_sched")) \
            or "/CMakeFiles/" in path:
        return "board"
    if "/arm-none-eabi/" in path or "/gcc/arm-none-eabi/" in path or name.startswith("lib"):
        return "C/C++ runtime"
    return "board"


KIND = {".vectors": "text", ".text": "text", ".rodata": "text", ".ARM.extab": "text",
        ".ARM.exidx": "text", ".init_array": "text", ".data": "data", ".bss": "bss"}


def footprint(map_path):
    sizes = {p: {"text": 0, "data": 0, "bss": 0} for p in PARTS}
    numbers = re.compile(r"^\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$")
    in_map = False
    kind = None      # of the output section being read
    pending = False  # an input section name whose numbers are on the next line
    for raw in open(map_path, encoding="utf-8", errors="replace"):
        line = raw.rstrip("\n")
        if line.startswith("Linker script and memory map"):
            in_map = True
            continue
        if not in_map or not line.strip():
            continue
        if not line.startswith(" "):
            kind = KIND.get(line.split()[0])  # an output section
            pending = False
            continue
        if kind is None:
            continue
        rest = None
        if line.startswith(" ") and not line.startswith("  "):
            parts = line.split(None, 1)
            if parts[0] == "*fill*" or not (parts[0].startswith(".") or parts[0] == "COMMON"):
                pending = False
                continue
            if len(parts) == 1:
                pending = True
                continue
            rest = " " + parts[1]
        elif pending:
            rest = line
        pending = False
        if rest is None:
            continue
        m = numbers.match(rest)
        if not m:
            continue
        sizes[part_of(m.group(3).strip())][kind] += int(m.group(2), 16)
    name = map_path.split("/")[-1].replace(".map", ".elf")
    lines = ["footprint of %s (-Os, unused sections removed), bytes:" % name,
             "  %-15s %9s %8s %8s" % ("part", "text", "data", "bss")]
    total = {"text": 0, "data": 0, "bss": 0}
    firmware = {"text": 0, "data": 0, "bss": 0}
    for p in PARTS:
        s = sizes[p]
        lines.append("  %-15s %9d %8d %8d" % (p, s["text"], s["data"], s["bss"]))
        for k in total:
            total[k] += s[k]
            if p != "board":
                firmware[k] += s[k]
    lines.append("  %-15s %9d %8d %8d" % ("total", total["text"], total["data"], total["bss"]))
    flash = firmware["text"] + firmware["data"]
    sram = firmware["data"] + firmware["bss"]
    lines.append("  without the board: flash (text + data) %d of %d (%.1f%%), "
                 "SRAM (data + bss) %d of %d (%.1f%%)"
                 % (flash, FLASH, 100.0 * flash / FLASH, sram, SRAM, 100.0 * sram / SRAM))
    return "\n".join(lines) + "\n"


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: footprint.py OUT MAP...")
    text = "".join(footprint(m) for m in sys.argv[2:])
    open(sys.argv[1], "w").write(text)
    sys.stdout.write(text)


if __name__ == "__main__":
    main()
