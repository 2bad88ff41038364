#!/usr/bin/env python3
"""The examples of the documentation: every fenced block opened with ```json example:NAME in README.md and docs/*.md,
and stand-in pictures for the picture names an example uses (the documents name the publisher's pictures; the
tests draw one of the right size for each, so that the examples can be drawn as a publisher would see them).
usage as a program: docs_examples.py SOURCE_ROOT  (lists the examples)"""
import glob
import json
import os
import re
import struct
import sys
import zlib

FENCE = re.compile(r"^```json example:([A-Za-z0-9_-]+)[ \t]*\n(.*?)^```[ \t]*$", re.S | re.M)
PICTURE_KEYS = ("m_strPicture", "m_strPicture2", "m_strPicture3")


def documents(root):
    return [os.path.join(root, "README.md")] + sorted(glob.glob(os.path.join(root, "docs", "*.md")))


def extract(root):
    """[(name, document, parsed JSON)] in document order; a name used twice or a block that is not JSON raises."""
    seen, out = {}, []
    for doc in documents(root):
        with open(doc, encoding="utf-8") as f:
            text = f.read()
        for m in FENCE.finditer(text):
            name = m.group(1)
            if name in seen:
                raise ValueError(f"{doc}: example {name} is also in {seen[name]}")
            seen[name] = doc
            try:
                project = json.loads(m.group(2))
            except json.JSONDecodeError as e:
                raise ValueError(f"{doc}: example {name} is not JSON: {e}") from None
            out.append((name, doc, project))
    return out


def with_style(record, styles):
    """The record with its style's keys (and its base styles') under its own, as vdxpack resolves them."""
    merged, chain, name = {}, [], record.get("style")
    while name is not None and name not in chain and name in styles:
        chain.append(name)
        name = styles[name].get("style")
    for n in reversed(chain):
        merged.update({k: v for k, v in styles[n].items() if k != "style"})
    merged.update(record)
    return merged


def picture_sizes(project):
    """{picture name: (w, h)}: the size of the first object that shows it (its last two points)."""
    styles, sizes = project.get("styles", {}), {}
    for screen in project.get("m_listScreens", []):
        for o in screen.get("m_listObjects", []):
            o = with_style(o, styles)
            data = o.get("m_pPoints", {}).get("m_pData", [0, 0, 200, 200])
            w, h = (abs(data[-2] - data[-4]), abs(data[-1] - data[-3])) if len(data) >= 4 else (200, 200)
            for key in PICTURE_KEYS:
                if o.get(key):
                    sizes.setdefault(o[key], (max(w, 1), max(h, 1)))
        screen = with_style(screen, styles)
        if screen.get("m_strBackground"):
            rc = screen.get("m_rcWindow", {})
            sizes.setdefault(screen["m_strBackground"], (rc.get("right", 0) - rc.get("left", 0), rc.get("bottom", 0) - rc.get("top", 0)))
    return sizes


def stand_in(name, w, h):
    """Rows of (r, g, b): a bevelled button face (blue; lighter when the name says hover, darker when down), or a
    picture-like panel (warm diagonal gradient with a light disc) for any other name."""
    lower = name.lower()
    rows = []
    if "button" in lower:
        top, bottom = ((70, 140, 230), (30, 80, 170)) if "hover" in lower else \
                      ((20, 50, 110), (40, 90, 170)) if "down" in lower else ((50, 110, 200), (20, 60, 140))
        for y in range(h):
            t = y / max(h - 1, 1)
            base = tuple(int(a + (b - a) * t) for a, b in zip(top, bottom))
            row = []
            for x in range(w):
                if x == 0 or y == 0:
                    row.append(tuple(min(255, c + 80) for c in base))
                elif x == w - 1 or y == h - 1:
                    row.append(tuple(c // 2 for c in base))
                else:
                    row.append(base)
            rows.append(row)
        return rows
    cx, cy, r = w * 0.5, h * 0.45, min(w, h) * 0.3
    for y in range(h):
        row = []
        for x in range(w):
            t = (x / max(w - 1, 1) + y / max(h - 1, 1)) / 2
            p = (int(240 - 90 * t), int(150 - 100 * t), int(60 + 120 * t))
            if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                p = (250, 240, 210)
            row.append(p)
        rows.append(row)
    return rows


def write_png(path, rows):
    h, w = len(rows), len(rows[0])
    raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def write_stand_ins(project, disc):
    pictures = os.path.join(disc, "Pictures")
    os.makedirs(pictures, exist_ok=True)
    for name, (w, h) in picture_sizes(project).items():
        write_png(os.path.join(pictures, name), stand_in(name, w, h))


if __name__ == "__main__":
    for name, doc, project in extract(sys.argv[1] if len(sys.argv) > 1 else "."):
        print(name, os.path.relpath(doc), len(project.get("m_listScreens", [])), "screens")
