#!/usr/bin/env python3
"""The demo disc's media (demo/make_media.py), for the demo's own project."""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
subprocess.run([sys.executable, os.path.join(HERE, "..", "..", "..", "demo", "make_media.py"), sys.argv[1]], check=True)
