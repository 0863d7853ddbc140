#!/usr/bin/env python3
"""Turns the crawl's letter list (letters.txt) and the Hershey stroke fonts it
names into the C++ table of the crawl's own glyphs.

   make_letters.py LETTERS.TXT HERSHEY_DIR OUT.cpp

Coordinates are the Hershey fonts' own: whole units, x to the right of the
glyph's centre, y downwards, the baseline at 9, capitals' tops at -12. The
toolkit's Roman font is the Hershey Roman simplex (rowmans) at 100/21 font
units to a Hershey unit, its baseline at 9: the same scale and baseline are
used here, so every glyph stands on the Roman font's baseline at its size.

A letter whose first part is an ASCII letter keeps that letter as the
toolkit draws it (the table names the code); its other strokes are written
in that letter's Hershey frame, and the drawing moves them by the distance
between the toolkit's copy of the letter and the Hershey one. Every other
letter is written out whole, with its advance.
"""
import os
import re
import sys

SCALE = 100.0 / 21.0    # font units to a Hershey unit
BASELINE = 9            # Hershey y of the baseline
TRIM = 2                # Hershey units taken off each side bearing: the
                        # toolkit's Roman spacing is that much tighter than
                        # the Hershey files' own


class Fail(Exception):
    pass


def decode(pairs):
    """A Hershey stroke string (letter pairs, ' R' lifts the pen) as strips."""
    strips, cur = [], []
    if len(pairs) % 2:
        raise Fail('odd stroke string: %r' % pairs)
    for i in range(0, len(pairs), 2):
        a, b = pairs[i], pairs[i + 1]
        if a == ' ' and b == 'R':
            if cur:
                strips.append(cur)
            cur = []
            continue
        cur.append((ord(a) - 82, ord(b) - 82))
    if cur:
        strips.append(cur)
    return strips


def read_jhf(path):
    """The 96 glyphs of a Hershey file, ASCII 32 to 127: (left, right, strips)."""
    glyphs, entry = [], ''
    for line in open(path, encoding='ascii'):
        line = line.rstrip('\n')
        if entry and len(entry) < 8 + 2 * int(entry[5:8]):
            entry += line
            continue
        if entry:
            glyphs.append(entry)
        entry = line
    if entry:
        glyphs.append(entry)
    out = {}
    for i, g in enumerate(glyphs):
        n = int(g[5:8])
        data = g[8:8 + 2 * n]
        out[chr(32 + i)] = (ord(data[0]) - 82, ord(data[1]) - 82, decode(data[2:]))
    return out


class Glyph:
    """Strips in a Hershey frame, its bearings, and the ASCII letter it
    starts from (kept as the toolkit draws it), if any."""

    def __init__(self, left, right, strips, base=None, drop=0, base_strips=None):
        self.left, self.right = left, right
        self.strips = [list(s) for s in strips]   # own strokes
        self.base, self.drop = base, drop
        self.base_strips = base_strips or []      # the base's strokes (for extents only)
        self.advance_delta = 0.0

    def points(self):
        kept = [s for i, s in enumerate(self.base_strips) if not (self.drop >> i) & 1]
        return [p for s in kept + self.strips for p in s]

    def extents(self):
        pts = self.points()
        if not pts:
            # A blank base: its box stands on the baseline at x-height.
            return (self.left + TRIM, -5, self.right - TRIM, BASELINE)
        xs, ys = [p[0] for p in pts], [p[1] for p in pts]
        return (min(xs), min(ys), max(xs), max(ys))


def transformed(strips, dx=0.0, dy=0.0, mode=None):
    out = []
    for s in strips:
        t = []
        for x, y in s:
            if mode == 'sup':
                x, y = x / 2.0, y / 2.0 - 6
            elif mode == 'sub':
                x, y = x / 2.0, y / 2.0 + 4.5
            elif mode == 'rot':
                x, y = -x, -y + 4
            t.append((x + dx, y + dy))
        out.append(t)
    return out


TOKEN = re.compile(r"\{[^}]*\}|'.'|\S+")


class Letters:
    def __init__(self, list_path, hershey_dir):
        self.hershey_dir = hershey_dir
        self.fonts = {}
        self.roman = self.font('rowmans')
        self.marks = {}
        self.letters = {}     # code -> Glyph
        self.same = {}        # code -> what it is drawn as, when it is a drawing of another letter
        self.order = []
        for number, line in enumerate(open(list_path, encoding='utf-8'), 1):
            line = line.split('#', 1)[0].strip()
            if not line:
                continue
            try:
                self.entry(TOKEN.findall(line))
            except Fail as e:
                raise Fail('%s:%d: %s' % (list_path, number, e))

    def font(self, name):
        if name not in self.fonts:
            self.fonts[name] = read_jhf(os.path.join(self.hershey_dir, name + '.jhf'))
        return self.fonts[name]

    def entry(self, tokens):
        if tokens[0] == 'mark':
            name, place, strokes = tokens[1], tokens[2], tokens[3]
            if place not in ('above', 'below', 'right', 'before'):
                raise Fail('mark %s: no place %r' % (name, place))
            self.marks[name] = (place, decode(strokes[1:-1]))
            return
        if not tokens[0].startswith('U+'):
            raise Fail('not a code: %r' % tokens[0])
        code = int(tokens[0][2:], 16)
        if code < 128 or code in self.letters:
            raise Fail('U+%04X: ASCII, or listed twice' % code)
        glyph = self.compose(code, tokens[1:])
        self.letters[code] = glyph
        self.order.append(code)

    def part(self, token):
        """One part of a letter: a Glyph in its own Hershey frame."""
        if token.startswith("'"):
            l, r, strips = self.roman[token[1]]
            return Glyph(l, r, [], base=ord(token[1]), base_strips=strips)
        if token.startswith('U+'):
            code = int(token[2:], 16)
            if code not in self.letters:
                raise Fail('U+%04X used before it is listed' % code)
            g = self.letters[code]
            c = Glyph(g.left, g.right, g.strips, g.base, g.drop, g.base_strips)
            c.advance_delta = g.advance_delta
            return c
        if token.startswith('hershey:'):
            _, name, ch = token.split(':', 2)
            if len(ch) != 3 or ch[0] != "'" or ch[2] != "'":
                raise Fail('no Hershey letter %r' % token)
            l, r, strips = self.font(name)[ch[1]]
            return Glyph(l, r, strips)
        if token.startswith('{'):
            body = token[1:-1]
            return Glyph(ord(body[0]) - 82, ord(body[1]) - 82, decode(body[2:]))
        raise Fail('no part %r' % token)

    def compose(self, code, tokens):
        glyph, i = None, 0
        while i < len(tokens):
            tok = tokens[i]
            if tok == '+':
                i += 1
                part = self.part(tokens[i])
                dx, dy, mode = 0.0, 0.0, None
                while i + 1 < len(tokens) and (tokens[i + 1].startswith('@') or tokens[i + 1] in ('sup', 'sub', 'rot')):
                    i += 1
                    if tokens[i].startswith('@'):
                        d = tokens[i][1:].split(',')
                        dx = float(d[0])
                        dy = float(d[1]) if len(d) > 1 else 0.0
                    else:
                        mode = tokens[i]
                strips = [s for j, s in enumerate(part.base_strips) if not (part.drop >> j) & 1] + part.strips
                glyph.strips += transformed(strips, dx, dy, mode)
            elif glyph is None:
                glyph = self.part(tok)
                while glyph.base is None and i + 1 < len(tokens) and (
                        tokens[i + 1].startswith('@') or tokens[i + 1] in ('sup', 'sub', 'rot')):
                    i += 1
                    if tokens[i].startswith('@'):
                        glyph.strips = transformed(glyph.strips, float(tokens[i][1:]))
                        continue
                    glyph.strips = transformed(glyph.strips, mode=tokens[i])
                    if tokens[i] != 'rot':
                        glyph.left, glyph.right = glyph.left // 2 - 1, glyph.right // 2 + 1
            elif tok.startswith('drop:'):
                which = tok[5:]
                glyph.drop = (1 << len(glyph.base_strips)) - 1 if which == 'all' else glyph.drop | (1 << int(which))
            elif tok.startswith('adv:'):
                glyph.advance_delta += float(tok[4:])
                if glyph.base is None:
                    glyph.right += float(tok[4:])
            else:
                name, _, at = tok.partition('@')
                if name not in self.marks:
                    raise Fail('no mark %r' % name)
                self.place(glyph, name, float(at) if at else 0.0)
            i += 1
        if glyph is None:
            raise Fail('empty letter')
        if len(tokens) == 1 and (tokens[0].startswith("'") or tokens[0].startswith('U+')):
            # Drawn as the letter it names, by design (a Cyrillic 'a', the
            # Latin-shaped Greek capitals).
            self.same[code] = ord(tokens[0][1]) if tokens[0].startswith("'") else int(tokens[0][2:], 16)
        return glyph

    def place(self, glyph, name, at):
        place, strips = self.marks[name]
        x0, top, x1, bottom = glyph.extents()
        cx = (x0 + x1) / 2.0
        if place == 'above':
            # Tall letters carry a mark just over their tops, x-height ones
            # where the 'i' has its dot.
            y = top - 1 if top <= -9 else top - 6
            glyph.strips += transformed(strips, cx + at, y)
        elif place == 'below':
            glyph.strips += transformed(strips, cx + at, BASELINE)
        elif place == 'right':
            glyph.strips += transformed(strips, x1 + at, top)
        elif place == 'before':
            # The Greek capitals' tonos stands before the letter: the letter
            # moves right to make room.
            width = 4
            if glyph.base is not None:
                raise Fail('tonos before an ASCII base')
            glyph.strips = transformed(glyph.strips, width)
            glyph.strips += transformed(strips, x0 + at, top)
            glyph.right += width

    def write(self, out):
        points, strips, rows = [], [], []
        for code in sorted(self.order):
            g = self.letters[code]
            first = len(strips)
            if g.base is not None:
                # In the base's Hershey frame: the drawing adds the toolkit's offset.
                for s in g.strips:
                    strips.append((len(points), len(s)))
                    points.extend((x * SCALE, (BASELINE - y) * SCALE) for x, y in s)
                # The base's box in the Hershey frame, which the drawing
                # matches with the toolkit's copy of it (a blank has none).
                base = [p for s in g.base_strips for p in s] or [(0, BASELINE)]
                hx = min(p[0] for p in base) * SCALE
                hxw = (max(p[0] for p in base) - min(p[0] for p in base)) * SCALE
                hy0, hy1 = min(p[1] for p in base), max(p[1] for p in base)
                rows.append('{0x%04X, %d, %du, %s, %s, %s, %s, %s, %du, %du}' % (
                    code, g.base, g.drop, num(g.advance_delta * SCALE), num(hx), num(hxw),
                    num((BASELINE - hy1) * SCALE), num((BASELINE - hy0) * SCALE), first, len(g.strips)))
            else:
                shift = -(g.left + TRIM)
                for s in g.strips:
                    strips.append((len(points), len(s)))
                    points.extend(((x + shift) * SCALE, (BASELINE - y) * SCALE) for x, y in s)
                advance = (g.right - g.left - 2 * TRIM) * SCALE
                rows.append('{0x%04X, -1, 0u, %s, 0.0f, 0.0f, 0.0f, 0.0f, %du, %du}' % (
                    code, num(advance), first, len(g.strips)))
        same = ['{0x%04X, %d}' % (c, b) for c, b in sorted(self.same.items())]
        with open(out, 'w', encoding='ascii') as f:
            f.write('// Made by src/crawl/letters/make_letters.py from letters.txt and the\n')
            f.write('// Hershey fonts; do not edit.\n')
            f.write('#include "crawl/letter_table.h"\n\nnamespace {\n\n')
            f.write('const LetterPoint kPoints[] = {\n')
            for i in range(0, len(points), 4):
                f.write('    ' + ' '.join('{%s, %s},' % (num(x), num(y)) for x, y in points[i:i + 4]) + '\n')
            f.write('};\n\nconst LetterStrip kStrips[] = {\n')
            for i in range(0, len(strips), 6):
                f.write('    ' + ' '.join('{%du, %du},' % s for s in strips[i:i + 6]) + '\n')
            f.write('};\n\nconst LetterEntry kEntries[] = {\n')
            for r in rows:
                f.write('    ' + r + ',\n')
            f.write('};\n\nconst LetterSame kSame[] = {\n')
            for r in same:
                f.write('    ' + r + ',\n')
            f.write('};\n\n}  // namespace\n\n')
            f.write('const LetterTable kLetterTable = {kEntries, sizeof kEntries / sizeof kEntries[0],\n')
            f.write('    kStrips, kPoints, kSame, sizeof kSame / sizeof kSame[0], %s};\n' % num(SCALE))


def num(v):
    text = '%.9g' % v
    return text + ('f' if '.' in text or 'e' in text else '.0f')


def main():
    if len(sys.argv) != 4:
        sys.exit('usage: make_letters.py LETTERS.TXT HERSHEY_DIR OUT.cpp')
    try:
        letters = Letters(sys.argv[1], sys.argv[2])
    except Fail as e:
        sys.exit('make_letters.py: %s' % e)
    except OSError as e:
        sys.exit('make_letters.py: %s (the Hershey fonts come with hershey-fonts-data)' % e)
    letters.write(sys.argv[3])


if __name__ == '__main__':
    main()
