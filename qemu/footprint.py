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
    if "/arm-none-eabi/" in path or "/gcc/arm-none-eabi/" in path or name.startswith("lib"):
        return "C/C++ runtime"
    return "board"


def kind_of(section):
    if section.startswith((".bss", "COMMON", ".main_stack")):
        return "bss"
    if section.startswith(".data"):
        return "data"
    if section.startswith((".text", ".rodata", ".ARM", ".init", ".fini", ".vectors",
                           ".glue", ".vfp11", ".v4_bx", ".iplt", ".rel", ".preinit_array",
                           ".init_array", ".fini_array")):
        return "text"
    return None


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: footprint.py MAP OUT")
    sizes = {p: {"text": 0, "data": 0, "bss": 0} for p in PARTS}
    in_memory_map = False
    pending = None
    line_re = re.compile(r"^\s*(\S+)?\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$")
    for line in open(sys.argv[1], encoding="utf-8", errors="replace"):
        if line.startswith("Linker script and memory map"):
            in_memory_map = True
            continue
        if not in_memory_map or line.startswith("OUTPUT("):
            continue
        stripped = line.rstrip("\n")
        if stripped.startswith(" ") and not stripped.startswith("  ") and len(stripped.split()) == 1:
            pending = stripped.split()[0]  # a long section name; its numbers follow
            continue
        m = line_re.match(stripped)
        if not m:
            pending = None
            continue
        section = m.group(1) or pending
        pending = None
        if not section or not stripped.startswith(" ") or stripped.startswith("  "):
            if not (stripped.startswith(" ") and m.group(1) is None and section):
                continue
        size = int(m.group(3), 16)
        kind = kind_of(section)
        if kind is None or size == 0 or int(m.group(2), 16) == 0 and kind != "text":
            continue
        sizes[part_of(m.group(4).strip())][kind] += size
    lines = ["footprint of kexqemu.elf (-Os, unused sections removed), bytes:",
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
    lines.append("  without the board: flash (text + data) %d of %d (%.1f%%), SRAM (data + bss) %d of %d (%.1f%%)"
                 % (flash, FLASH, 100.0 * flash / FLASH, sram, SRAM, 100.0 * sram / SRAM))
    text = "\n".join(lines) + "\n"
    open(sys.argv[2], "w").write(text)
    sys.stdout.write(text)


if __name__ == "__main__":
    main()
