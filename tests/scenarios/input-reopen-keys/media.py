#!/usr/bin/env python3
"""A turning 40x24 picture and a 12-step animated icon (the demo's spinner drawn over twelve steps).
usage: media.py DISC_FOLDER"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "scripts"))
import input_media  # noqa: E402
import make_icon  # noqa: E402

pictures = os.path.join(sys.argv[1], "Pictures")
os.makedirs(pictures, exist_ok=True)
input_media.solid_bmp(os.path.join(pictures, "carried.bmp"), 40, 24, (250, 120, 0))
make_icon.ANI_STEPS = 12
with open(os.path.join(pictures, "spinner12.ani"), "wb") as f:
    f.write(make_icon.ani_file())
