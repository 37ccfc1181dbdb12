#!/usr/bin/env python3
"""Checks that every code excerpt of a guide is the code it quotes.

An excerpt in the guide is a fenced block right after a marker line:

    <!-- code: example/stopwatch.cpp#constructor -->
    ```cpp
    ...
    ```

`path#name` quotes the lines between `[guide:name]` and `[/guide:name]` in
that file (the marker lines themselves are left out); a path alone quotes the
whole file. Paths are relative to the repository's root.

    check_guide.py ROOT GUIDE.md           exit 1 and a report on a mismatch
    check_guide.py ROOT GUIDE.md --write   rewrite the excerpts from the sources
"""
import re
import sys

MARKER = re.compile(r'^<!-- code: (?P<path>[^#\s]+)(?:#(?P<name>[\w-]+))? -->$')


def quoted(root, path, name):
    try:
        with open(f'{root}/{path}', encoding='utf-8') as f:
            lines = f.read().split('\n')
    except OSError as e:
        return None, f'cannot read {path}: {e.strerror}'
    if lines and lines[-1] == '':
        lines.pop()
    if not name:
        return lines, None
    begin = [i for i, l in enumerate(lines) if l.strip().endswith(f'[guide:{name}]')]
    end = [i for i, l in enumerate(lines) if l.strip().endswith(f'[/guide:{name}]')]
    if len(begin) != 1 or len(end) != 1 or end[0] <= begin[0]:
        return None, f'{path} has no single [guide:{name}] ... [/guide:{name}] region'
    return lines[begin[0] + 1:end[0]], None


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    root, guide, write = argv[1], argv[2], '--write' in argv[3:]
    with open(guide, encoding='utf-8') as f:
        doc = f.read().split('\n')
    out, problems, count, i = [], [], 0, 0
    while i < len(doc):
        line = doc[i]
        out.append(line)
        m = MARKER.match(line)
        i += 1
        if not m:
            continue
        count += 1
        where = f'{guide}:{i}'
        if i >= len(doc) or not doc[i].startswith('```'):
            problems.append(f'{where}: the marker is not followed by a fenced block')
            continue
        close = next((j for j in range(i + 1, len(doc)) if doc[j] == '```'), None)
        if close is None:
            problems.append(f'{where}: the fenced block is not closed')
            continue
        want, error = quoted(root, m['path'], m['name'])
        if error:
            problems.append(f'{where}: {error}')
            out.extend(doc[i:close + 1])
        else:
            have = doc[i + 1:close]
            if have != want:
                first = next((k for k in range(max(len(have), len(want)))
                              if k >= len(have) or k >= len(want) or have[k] != want[k]), 0)
                problems.append(f'{where}: excerpt of {m["path"]}'
                                f'{"#" + m["name"] if m["name"] else ""} differs from the source'
                                f' at its line {first + 1}')
            out.append(doc[i])
            out.extend(want)
            out.append('```')
        i = close + 1
    if count == 0:
        problems.append(f'{guide}: no code excerpts found')
    if write:
        with open(guide, 'w', encoding='utf-8') as f:
            f.write('\n'.join(out))
        print(f'{guide}: {count} excerpts written')
        return 0
    for p in problems:
        print(p)
    if problems:
        print(f'{len(problems)} excerpt(s) out of step; '
              f'run: python3 tests/docs/check_guide.py . {guide} --write')
        return 1
    print(f'{guide}: {count} excerpts match their sources')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
