#!/usr/bin/env python3
"""Writes the composed form's tables (combining classes, canonical
decompositions, compositions) as C++ from Unicode's own data files.

usage: unicode-nfc.py UnicodeData.txt CompositionExclusions.txt OUT.inc

Hangul syllables are left to the code (they follow from arithmetic).
"""
import sys


def read_data(path):
    classes, decompositions = {}, {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split(";")
            if len(fields) < 6:
                continue
            code = int(fields[0], 16)
            if int(fields[3]) != 0:
                classes[code] = int(fields[3])
            mapping = fields[5]
            if mapping and not mapping.startswith("<"):
                decompositions[code] = [int(x, 16) for x in mapping.split()]
    return classes, decompositions


def read_exclusions(path):
    excluded = set()
    with open(path, encoding="utf-8") as f:
        for line in f:
            text = line.split("#", 1)[0].strip()
            if text:
                excluded.add(int(text, 16))
    return excluded


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    classes, decompositions = read_data(sys.argv[1])
    excluded = read_exclusions(sys.argv[2])

    def full(code):
        if code not in decompositions:
            return [code]
        return [c for part in decompositions[code] for c in full(part)]

    pairs = []
    for code, parts in decompositions.items():
        # Singletons and those that start with a mark never compose again.
        if len(parts) != 2 or code in excluded or classes.get(code, 0) or classes.get(parts[0], 0):
            continue
        pairs.append((parts[0], parts[1], code))
    pairs.sort()
    # Starters after which the text may be composed on its own: not the
    # second of a pair, and not coming apart into a mark first.
    seconds = {p[1] for p in pairs}
    joining = sorted(c for c in seconds if not classes.get(c, 0))
    joining += sorted(c for c in decompositions
                      if not classes.get(c, 0) and (classes.get(full(c)[0], 0) or full(c)[0] in seconds))

    out = ["// Written by cmake/unicode-nfc.py from UnicodeData.txt and CompositionExclusions.txt.",
           "// Do not edit."]
    out.append("constexpr ClassEntry kClasses[] = {")
    out += ["    {0x%X, %d}," % (c, k) for c, k in sorted(classes.items())]
    out.append("};")
    out.append("constexpr DecompositionEntry kDecompositions[] = {")
    for code in sorted(decompositions):
        parts = decompositions[code] + [0]
        out.append("    {0x%X, 0x%X, 0x%X}," % (code, parts[0], parts[1]))
    out.append("};")
    out.append("constexpr CompositionEntry kCompositions[] = {")
    out += ["    {0x%X, 0x%X, 0x%X}," % p for p in pairs]
    out.append("};")
    out.append("constexpr std::int32_t kJoiningStarters[] = {")
    out += ["    0x%X," % c for c in sorted(set(joining))]
    out.append("};")
    with open(sys.argv[3], "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
