#!/usr/bin/env python3
"""Every ```json example:NAME block of README.md and docs/*.md packs with vdxpack (drawn and compared with its
reference picture by the scenario test scenarios.docs, under Wine)."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

import tool_support
from tool_support import tool

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "scenarios"))
import docs_examples  # noqa: E402

class DocsExamples(unittest.TestCase):
    def test_every_example_packs_and_has_its_reference_pictures(self):
        examples = docs_examples.extract(ROOT)
        self.assertTrue(examples, "no ```json example:NAME block found")
        with tempfile.TemporaryDirectory() as d:
            for name, doc, project in examples:
                with self.subTest(example=name, document=os.path.relpath(doc, ROOT)):
                    src, vdx = os.path.join(d, name + ".json"), os.path.join(d, name + ".vdx")
                    with open(src, "w") as f:
                        json.dump(project, f)
                    r = subprocess.run([tool("vdxpack"), src, "-o", vdx], capture_output=True, text=True, timeout=60)
                    self.assertEqual(r.returncode, 0, r.stderr)
                    for i in range(len(project.get("m_listScreens", []))):
                        ref = os.path.join(ROOT, "tests", "scenarios", "docs-examples", f"{name}-{i}.png")
                        self.assertTrue(os.path.isfile(ref), f"no reference picture {os.path.relpath(ref, ROOT)} "
                                        "(tests/scenarios/run_docs_examples.py --update makes it)")


if __name__ == "__main__":
    tool_support.main()
