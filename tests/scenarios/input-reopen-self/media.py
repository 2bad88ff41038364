#!/usr/bin/env python3
"""The demo's spinner (scripts/make_icon.py --ani) as the scenario's animated icon. usage: media.py DISC_FOLDER"""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
pictures = os.path.join(sys.argv[1], "Pictures")
os.makedirs(pictures, exist_ok=True)
subprocess.run([sys.executable, os.path.join(HERE, "..", "..", "..", "scripts", "make_icon.py"), "--ani",
                os.path.join(pictures, "spinner.ani")], check=True)
