#!/usr/bin/env python3
"""The JSON Schema and the field reference: the shipped files are what vdxpack makes from the field list; every
project JSON of the repository and every vdxdump output validates; the schema and vdxpack agree on a table of
right and wrong projects (a misspelled key, a wrong type, a key of another class, in records and styles); what
an editor shows from the schema: a code's hover gives the key's meaning and the value's, kept keys are not
offered, a "#RRGGBB" colour is answered with the forms accepted."""
import glob
import json
import os
import sys
import tempfile
import unittest

import tool_support
from tool_support import run

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "scenarios"))
import docs_examples  # noqa: E402

try:
    import jsonschema
except ImportError:  # scripts/setup.sh installs python3-jsonschema
    jsonschema = None

def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


@unittest.skipIf(jsonschema is None, "python3-jsonschema is not installed (scripts/setup.sh installs it)")
class Schema(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.schema = json.loads(read(os.path.join(ROOT, "docs", "vdx-project.schema.json")))
        jsonschema.Draft202012Validator.check_schema(cls.schema)
        cls.validator = jsonschema.Draft202012Validator(cls.schema)

    def errors(self, project):
        return [f"{'/'.join(map(str, e.absolute_path))}: {e.message}" for e in self.validator.iter_errors(project)]

    def test_shipped_files_are_what_the_field_list_makes(self):
        for flag, path in (("--schema", "docs/vdx-project.schema.json"), ("--field-reference", "docs/vdx-fields.md")):
            r = run("vdxpack", flag)
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(r.stdout.decode("utf-8"), read(os.path.join(ROOT, path)),
                             f"{path} differs from `vdxpack {flag}`: run `vdxpack {flag} > {path}`")

    def test_every_project_json_of_the_repository_validates_and_names_the_schema(self):
        paths = [os.path.join(ROOT, "demo", "demo.json")] + sorted(glob.glob(os.path.join(ROOT, "tests", "scenarios", "*", "project.json")))
        for path in paths:
            with self.subTest(path=os.path.relpath(path, ROOT)):
                project = json.loads(read(path))
                self.assertEqual(self.errors(project), [])
                ref = project.get("$schema", "")
                self.assertTrue(os.path.isfile(os.path.join(os.path.dirname(path), ref)), f"$schema {ref!r} names no file")
        for name, doc, project in docs_examples.extract(ROOT):
            with self.subTest(example=name):
                self.assertEqual(self.errors(project), [])

    def test_what_vdxdump_writes_validates(self):
        # Every class, a spline with nodes, kept values: the writer's keys are all in the schema.
        objects = [{"class": c, "m_nID": i} for i, c in enumerate(
            ["CGraphicObject", "CGraphicRectangle", "CGraphicRoundRect", "CGraphicEllipse", "CGraphicCircle",
             "CGraphicCircleBy3P", "CGraphicPolygon", "CGraphicImage", "CGraphicText", "CControlButton",
             "CGraphicSpline", "CGraphicAniIcon"])]
        objects[10]["m_pNodes"] = [{"m_dTangentX": 1.0}, {"m_dTangentX": "0x7FF8000000000000"}]
        project = {"m_nVersionMajor": 1, "m_nVersionMinor": 2, "m_listScreens": [{"m_strName": "A", "m_listObjects": objects}]}
        with tempfile.TemporaryDirectory() as d:
            src, vdx = os.path.join(d, "p.json"), os.path.join(d, "p.vdx")
            with open(src, "w") as f:
                json.dump(project, f)
            self.assertEqual(run("vdxpack", src, "-o", vdx).returncode, 0)
            r = run("vdxdump", vdx)
            self.assertEqual(r.returncode, 0, r.stderr)
            dump = json.loads(r.stdout)
            self.assertEqual(dump["$schema"], "vdx-project.schema.json")
            self.assertEqual(self.errors(dump), [])
            # and the dump packs back to the same bytes, "$schema" and all
            again = os.path.join(d, "again.vdx")
            with open(src, "wb") as f:
                f.write(r.stdout)
            self.assertEqual(run("vdxpack", src, "-o", again).returncode, 0)
            with open(vdx, "rb") as a, open(again, "rb") as b:
                self.assertEqual(a.read(), b.read())

    def test_schema_and_vdxpack_agree_on_right_and_wrong_projects(self):
        def one(obj, **top):
            return {"$schema": "vdx-project.schema.json", **top,
                    "m_listScreens": [{"m_strName": "S", "m_listObjects": [obj]}]}
        cases = [
            ("plain rectangle", one({"class": "CGraphicRectangle", "m_crBorder": "0xFF00FF"}), True),
            ("flags as booleans, colours as integers", one({"class": "CControlButton", "m_bBorder": False, "m_crText": 255}), True),
            ("spline keys on a spline", one({"class": "CGraphicSpline", "m_bLoop": 1, "m_pNodes": [{"m_nDuration": 500}]},
                                            m_nVersionMinor=2, m_nVersionMajor=1), True),
            ("styled object", one({"class": "CGraphicText", "style": "t"}, styles={"t": {"m_nFontSize": 20}}), True),
            ("misspelled key", one({"class": "CGraphicRectangle", "m_nAplha": 255}), False),
            ("misspelled screen key", {"m_listScreens": [{"m_strNmae": "S"}]}, False),
            ("wrong type: text for a number", one({"class": "CGraphicText", "m_nFontSize": "big"}), False),
            ("wrong type: number for text", one({"class": "CGraphicText", "m_strText": 5}), False),
            ("colour with a bad hex string", one({"class": "CGraphicText", "m_crText": "#FF0000"}), False),
            ("spline key on a rectangle", one({"class": "CGraphicRectangle", "m_bLoop": 1}), False),
            ("animated icon key on a spline", one({"class": "CGraphicSpline", "m_bHideAtEnd": 1}), False),
            ("unknown class", one({"class": "CGraphicStar"}), False),
            ("no class", one({"m_nID": 3}), False),
            ("rectangle with a stray side", one({"class": "CGraphicRectangle", "m_rcBounds": {"left": 1, "width": 2}}), False),
            ("misspelled node key", one({"class": "CGraphicSpline", "m_pNodes": [{"m_nDurration": 1}]}), False),
            ("unknown style key", one({"class": "CGraphicText"}, styles={"t": {"m_nFontSiz": 20}}), False),
            ("keys of two classes in one style",
             one({"class": "CGraphicText"}, styles={"t": {"m_bCarriesAniIcon": 1, "m_bHideAtEnd": 1}}), False),
            ("screen and object keys in one style",
             one({"class": "CGraphicText"}, styles={"t": {"m_rcWindow": {"right": 3}, "m_nAlpha": 3}}), False),
            ("style for buttons", one({"class": "CControlButton", "style": "b"},
                                      styles={"b": {"for": "CControlButton", "m_crText2": 255}}), True),
            ("style for a screen and texts", {"styles": {"s": {"for": ["screen", "CGraphicText"]}},
                                              "m_listScreens": [{"style": "s", "m_listObjects": [
                                                  {"class": "CGraphicText", "style": "s"}]}]}, True),
            ("key of another class in a style for buttons",
             one({"class": "CControlButton", "style": "b"}, styles={"b": {"for": "CControlButton", "m_bLoop": 1}}),
             False),
            ("screen key in a style for texts",
             one({"class": "CGraphicText"}, styles={"b": {"for": "CGraphicText", "m_nShape": 1}}), False),
            ("style for an unknown kind", one({"class": "CGraphicText"}, styles={"b": {"for": "CGraphicStar"}}), False),
        ]
        with tempfile.TemporaryDirectory() as d:
            for what, project, ok in cases:
                with self.subTest(what):
                    errors = self.errors(project)
                    self.assertEqual(not errors, ok, errors)
                    src = os.path.join(d, "p.json")
                    with open(src, "w") as f:
                        json.dump(project, f)
                    r = run("vdxpack", src, "-o", os.path.join(d, "p.vdx"))
                    self.assertEqual(r.returncode == 0, ok, r.stderr.decode())

    def properties(self):
        """Every key's schema: (where, key, schema) of the header, screens, objects (and their classes), nodes."""
        defs = self.schema["$defs"]
        places = [("project", self.schema["properties"]), ("screen", defs["screen"]["properties"]),
                  ("object", defs["object"]["properties"]), ("node", defs["node"]["properties"]),
                  ("style", defs["style"]["properties"])]
        places += [("object if " + json.dumps(c["if"]), c["then"]["properties"]) for c in defs["object"]["allOf"]]
        return [(where, key, prop) for where, props in places for key, prop in props.items() if "description" in prop]

    def hover(self, prop, value):
        """What an editor's JSON language service shows over VALUE of a key: the description of the first schema
        that matches the value, the key's own or one of its alternatives, and the matching enum's description of
        the value."""
        matching = [b for b in prop.get("anyOf", []) if jsonschema.Draft202012Validator(b).is_valid(value)] + [prop]
        description = next((s["description"] for s in matching if "description" in s), "")
        meaning = next((s["enumDescriptions"][s["enum"].index(value)] for s in matching
                        if "enumDescriptions" in s and value in s["enum"]), "")
        return description, meaning

    def test_hover_on_a_code_shows_the_key_and_the_value(self):
        codes = 0
        for where, key, prop in self.properties():
            listed = prop if "enum" in prop else next((b for b in prop.get("anyOf", []) if "enum" in b), None)
            if listed is None or key in ("class", "for"):
                continue
            codes += 1
            for value, meaning in zip(listed["enum"], listed["enumDescriptions"]):
                with self.subTest(where=where, key=key, value=value):
                    self.assertEqual(self.hover(prop, value), (prop["description"], meaning))
                    self.assertIn(f"{value} = {meaning}", prop["description"])
        self.assertGreater(codes, 5)
        description, meaning = self.hover(self.schema["$defs"]["object"]["properties"]["m_nAction"], 7)
        self.assertIn("quit", meaning)
        self.assertIn("next screen", description)

    def test_kept_keys_are_accepted_but_not_offered(self):
        for where, key, prop in self.properties():
            with self.subTest(where=where, key=key):
                self.assertEqual(bool(prop.get("doNotSuggest")), "Reserved" in key)
        offered = [k for k, p in self.schema["$defs"]["object"]["properties"].items() if not p.get("doNotSuggest")]
        self.assertIn("m_nAction", offered)
        self.assertEqual(self.errors({"m_listScreens": [{"m_nReserved18": 63}]}), [])

    def test_a_web_colour_gets_the_forms_accepted(self):
        prop = self.schema["$defs"]["object"]["properties"]["m_crText"]
        self.assertFalse(jsonschema.Draft202012Validator(prop).is_valid("#FF8000"))
        # The alternative an editor reports for a string is the string one; its message is what it shows.
        message = next(b["patternErrorMessage"] for b in prop["anyOf"] if b.get("type") == "string")
        for says in ('"0x"', "integer", '"#RRGGBB" is not accepted', '"0x0080FF"'):
            self.assertIn(says, message)
        with tempfile.TemporaryDirectory() as d:
            src = os.path.join(d, "p.json")
            with open(src, "w") as f:
                json.dump({"m_listScreens": [{"m_listObjects": [{"class": "CGraphicText", "m_crText": "#FF8000"}]}]}, f)
            r = run("vdxpack", src, "-o", os.path.join(d, "p.vdx"))
            self.assertEqual(r.returncode, 1)
            self.assertIn('m_crText: a colour is 0x00BBGGRR, blue first', r.stderr.decode())
            self.assertIn('"#FF8000" is "0x0080FF"', r.stderr.decode())

    def test_the_reference_names_every_key_the_schema_has(self):
        reference = read(os.path.join(ROOT, "docs", "vdx-fields.md"))
        defs = self.schema["$defs"]
        keys = set(self.schema["properties"]) | set(defs["screen"]["properties"]) | set(defs["object"]["properties"]) \
            | set(defs["node"]["properties"]) | set(defs["style"]["properties"])
        missing = sorted(k for k in keys if f"`{k}`" not in reference)
        self.assertEqual(missing, [])


if __name__ == "__main__":
    tool_support.main()
