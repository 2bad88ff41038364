#!/usr/bin/env python3
"""Texts of the encoding scenario: the same French text saved as UTF-8 with its mark and in Windows-1252.
usage: media.py DISC_FOLDER"""
import os
import sys

TEXT = "\u00e9 \u00e8 \u00e0 \u00e7 \u00ab \u00bb \u2019 \u0153\r\nRh\u00f4ne, l\u2019Antiquit\u00e9 \u00e0 Lyon\r\n"

texts = os.path.join(sys.argv[1], "Texts")
os.makedirs(texts, exist_ok=True)
with open(os.path.join(texts, "marked.txt"), "wb") as f:
    f.write(b"\xef\xbb\xbf" + TEXT.encode("utf-8"))
with open(os.path.join(texts, "ansi.txt"), "wb") as f:
    f.write(TEXT.encode("cp1252"))
