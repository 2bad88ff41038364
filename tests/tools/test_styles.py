#!/usr/bin/env python3
"""Styles of the JSON source: vdxpack resolves them (a record's own keys over its style's, a style's over its base
style's) into the same bytes as the spelled-out project; vdxdump prints plain values; wrong styles are refused
with the place named."""
import json
import os
import subprocess
import tempfile
import unittest

import tool_support
from tool_support import tool


class Styles(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory(prefix="styles_")
        self.addCleanup(self.dir.cleanup)

    def pack(self, project, name="p"):
        src = os.path.join(self.dir.name, name + ".json")
        out = os.path.join(self.dir.name, name + ".vdx")
        with open(src, "w") as f:
            json.dump(project, f)
        r = subprocess.run([tool("vdxpack"), src, "-o", out], capture_output=True, text=True, timeout=60)
        data = None
        if r.returncode == 0:
            with open(out, "rb") as f:
                data = f.read()
        return r.returncode, r.stderr, data

    def test_styles_resolve_to_the_spelled_out_project(self):
        styled = {
            "$schema": "vdx-project.schema.json",
            "styles": {
                "base": {"m_nFontSize": 20, "m_bBorder": 0, "m_crText": "0x0000FF", "m_nAlpha": 200},
                "button": {"style": "base", "m_nFontSize": 14, "m_crText2": "0x00FFFF"},
                "screen": {"m_rcWindow": {"right": 320, "bottom": 200}, "m_crGradientFrom": "0x102030", "m_strName": "Unnamed"},
            },
            "m_listScreens": [
                {"style": "screen", "m_strName": "One", "m_listObjects": [
                    {"class": "CControlButton", "style": "button", "m_nAlpha": 255, "m_pPoints": {"m_pData": [0, 0, 80, 20]}},
                    {"class": "CGraphicText", "style": "base"},
                    {"class": "CGraphicRectangle"}]},
                {"style": "screen"},
            ],
        }
        plain = {
            "m_listScreens": [
                {"m_strName": "One", "m_rcWindow": {"right": 320, "bottom": 200}, "m_crGradientFrom": "0x102030", "m_listObjects": [
                    # own key over the style's, the style's over its base's, the base's where neither gives one
                    {"class": "CControlButton", "m_nAlpha": 255, "m_nFontSize": 14, "m_crText2": "0x00FFFF",
                     "m_bBorder": 0, "m_crText": "0x0000FF", "m_pPoints": {"m_pData": [0, 0, 80, 20]}},
                    {"class": "CGraphicText", "m_nFontSize": 20, "m_bBorder": 0, "m_crText": "0x0000FF", "m_nAlpha": 200},
                    {"class": "CGraphicRectangle"}]},
                {"m_strName": "Unnamed", "m_rcWindow": {"right": 320, "bottom": 200}, "m_crGradientFrom": "0x102030"},
            ],
        }
        rc, err, a = self.pack(styled, "styled")
        self.assertEqual(rc, 0, err)
        rc, err, b = self.pack(plain, "plain")
        self.assertEqual(rc, 0, err)
        self.assertEqual(a, b)
        dump = subprocess.run([tool("vdxdump"), os.path.join(self.dir.name, "styled.vdx")], capture_output=True, text=True, timeout=60)
        self.assertEqual(dump.returncode, 0, dump.stderr)
        doc = json.loads(dump.stdout)
        self.assertNotIn("styles", doc)
        self.assertNotIn("style", doc["m_listScreens"][0])
        self.assertEqual(doc["m_listScreens"][0]["m_listObjects"][0]["m_nFontSize"], 14)

    def test_wrong_styles_are_refused_naming_the_place(self):
        def project(styles, obj=None, screen_style=None):
            screen = {"m_strName": "S", "m_listObjects": [obj or {"class": "CGraphicRectangle", "style": "a"}]}
            if screen_style:
                screen["style"] = screen_style
            return {"styles": styles, "m_listScreens": [screen]}
        obj0 = "/m_listScreens/0/m_listObjects/0"
        cases = [
            ("unknown name", project({"b": {}}, {"class": "CGraphicText", "style": "bb"}),
             [f"{obj0}/style:", 'no style named "bb"', "styles: b"]),
            ("no styles at all", {"m_listScreens": [{"style": "x"}]}, ["/m_listScreens/0/style:", 'no style named "x"']),
            ("circle", project({"a": {"style": "b"}, "b": {"style": "c"}, "c": {"style": "a"}}),
             ["/styles/c/style:", "circle", "a -> b -> c -> a"]),
            ("style on itself", project({"a": {"style": "a"}}), ["/styles/a/style:", "circle"]),
            ("key of another class", project({"a": {"m_bLoop": 1}}),
             ["/styles/a/m_bLoop:", "not a key of CGraphicRectangle", f'style "a", used by {obj0}']),
            ("object key in a screen's style", project({"a": {}, "s": {"m_nAlpha": 3}}, screen_style="s"),
             ["/styles/s/m_nAlpha:", "not a key of a screen", 'style "s", used by /m_listScreens/0']),
            ("bad value in a style", project({"a": {"m_nFontSize": "big"}}), ["/styles/a/m_nFontSize:", "integer", f"used by {obj0}"]),
            ("base key of another class", project({"a": {"style": "b"}, "b": {"m_bHideAtEnd": 1}}),
             ["/styles/b/m_bHideAtEnd:", 'style "b"']),
            ("class in a style", project({"a": {"class": "CGraphicText"}}), ["/styles/a/class:", "cannot give"]),
            ("style that is no object", project({"a": 5}), ["/styles/a:", "expected a style"]),
            ("style name that is no string", project({"a": {}}, {"class": "CGraphicText", "style": 1}), [f"{obj0}/style:"]),
            # Keys no record has are wrong in any style, used or not; keys of two kinds of record together too.
            ("misspelled key in an unused style", project({"a": {}, "b": {"m_nFontSiz": 20}}),
             ["/styles/b/m_nFontSiz:", "unknown key; did you mean m_nFontSize?"]),
            ("keys of two classes in one style", project({"a": {}, "b": {"m_bCarriesAniIcon": 1, "m_bHideAtEnd": 1}}),
             ["/styles/b/m_bHideAtEnd:", "no screen or object has this key together with the style's others"]),
            # A style that says what it is for: its keys are checked against that kind, used or not, and a record
            # of another kind cannot name it.
            ("key of another class in a style for buttons", project({"a": {}, "b": {"for": "CControlButton", "m_bLoop": 1}}),
             ["/styles/b/m_bLoop:", 'not a key of CControlButton (style "b" is for CControlButton)']),
            ("key not shared by every class the style is for",
             project({"a": {}, "b": {"for": ["CGraphicSpline", "CGraphicAniIcon"], "m_bCarriesAniIcon": 1}}),
             ["/styles/b/m_bCarriesAniIcon:", "not a key of CGraphicSpline and CGraphicAniIcon"]),
            ("misspelled key in a style for buttons", project({"a": {}, "b": {"for": "CControlButton", "m_crTxt": 1}}),
             ["/styles/b/m_crTxt:", "did you mean m_crText?"]),
            ("record of another kind", project({"a": {"for": ["CControlButton", "screen"]}}),
             [f"{obj0}/style:", 'style "a" is for CControlButton and screen, not for CGraphicRectangle']),
            ("base style for another kind", project({"a": {"style": "b"}, "b": {"for": "screen"}}),
             [f"{obj0}/style:", 'style "b" is for screen, not for CGraphicRectangle']),
            ("misspelled kind", project({"a": {"for": "CControlButon"}}),
             ["/styles/a/for:", "did you mean CControlButton?"]),
        ]
        for what, proj, wanted in cases:
            with self.subTest(what):
                rc, err, _ = self.pack(proj)
                self.assertEqual(rc, 1, err)
                for w in wanted:
                    self.assertIn(w, err)

    def test_a_style_for_its_kinds_resolves_like_any_other(self):
        styled = {"styles": {"face": {"for": ["CControlButton", "CGraphicText"], "m_nFontSize": 20},
                             "frame": {"for": "screen", "m_crGradientFrom": "0x102030"}},
                  "m_listScreens": [{"style": "frame", "m_listObjects": [
                      {"class": "CControlButton", "style": "face"}, {"class": "CGraphicText", "style": "face"}]}]}
        plain = {"m_listScreens": [{"m_crGradientFrom": "0x102030", "m_listObjects": [
            {"class": "CControlButton", "m_nFontSize": 20}, {"class": "CGraphicText", "m_nFontSize": 20}]}]}
        rc, err, a = self.pack(styled, "styled")
        self.assertEqual(rc, 0, err)
        rc, err, b = self.pack(plain, "plain")
        self.assertEqual(rc, 0, err)
        self.assertEqual(a, b)

    def test_a_misspelled_key_is_named_with_the_key_meant(self):
        obj0 = "/m_listScreens/0/m_listObjects/0"
        cases = [
            ("object key", {"m_listScreens": [{"m_listObjects": [{"class": "CGraphicText", "m_nFontSzie": 3}]}]},
             f"{obj0}/m_nFontSzie: unknown key; did you mean m_nFontSize?"),
            ("letter case", {"m_listScreens": [{"m_listObjects": [{"class": "CGraphicImage", "m_strpicture": "a"}]}]},
             f"{obj0}/m_strpicture: unknown key; did you mean m_strPicture?"),
            ("screen key", {"m_listScreens": [{"m_strNmae": "S"}]},
             "/m_listScreens/0/m_strNmae: unknown key; did you mean m_strName?"),
            ("header key", {"m_dwSystem": 1}, "/m_dwSystem: unknown key; did you mean m_dwSystems?"),
            ("node key", {"m_listScreens": [{"m_listObjects": [{"class": "CGraphicSpline",
                                                                "m_pNodes": [{"m_nDurration": 1}]}]}]},
             f"{obj0}/m_pNodes/0/m_nDurration: unknown key; did you mean m_nDuration?"),
            ("style key used by an object",
             {"styles": {"t": {"m_nFontSize": 3, "m_crTxet": 1}},
              "m_listScreens": [{"m_listObjects": [{"class": "CGraphicText", "style": "t"}]}]},
             "/styles/t/m_crTxet: unknown key; did you mean m_crText?"),
            ("nothing close", {"m_listScreens": [{"m_listObjects": [{"class": "CGraphicText", "m_zz": 3}]}]},
             f"{obj0}/m_zz: unknown key\n"),
        ]
        for what, proj, says in cases:
            with self.subTest(what):
                rc, err, _ = self.pack(proj)
                self.assertEqual(rc, 1, err)
                self.assertIn(says, err)


if __name__ == "__main__":
    tool_support.main()
