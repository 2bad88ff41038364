"""Start-up of the real player under Wine: finding the project, opening it, the system check, single instance,
the user's language. Message box texts come from Wine's msgbox trace."""
import argparse
import json
import os
import re
import time
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from player import TIME_SCALE, Disc, Run, version_settings  # noqa: E402

ARGS = None

CANT_RUN = "This product can't be executed directly !"
REFUSED_XP = ("The CD-ROM content isn't compatible with the operating system \"Windows XP\" installed into your "
              "computer.\nThis CD-ROM can only be executed on next operating system: ")


def pack(json_text, out, *extra):
    """Packs a project given as JSON with the project's own tool."""
    with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False) as f:
        f.write(json_text)
        src = f.name
    try:
        subprocess.run([ARGS.vdxpack, src, "-o", out, *extra], check=True, capture_output=True)
    finally:
        os.unlink(src)


def project(systems=0x7F, message="", screens=0):
    import json
    return json.dumps({
        "m_nVersionMajor": 2, "m_nVersionMinor": 0, "m_dwSystems": systems, "m_strSystemMessage": message,
        "m_listScreens": [{"m_strName": f"S{i}"} for i in range(screens)],
    })


# The Windows versions Wine can report, with the project's bit and the system check's name for each.
REPORTED_WINDOWS = (("win95", 0x01, "Windows 95"), ("win98", 0x02, "Windows 98"), ("nt40", 0x10, "Windows NT 4.0"),
                    ("win2k", 0x20, "Windows 2000"), ("winxp", 0x40, "Windows XP"))

# One fading screen (transition 4) with a white rectangle at half opacity over #285078.
BLENDED_FADE = {
    "m_nVersionMajor": 2, "m_nVersionMinor": 0, "m_dwSystems": 0x7F,
    "m_listScreens": [{
        "m_strName": "Blend", "m_nTransition": 4, "m_dwFrame": "0x80000000", "m_nPlacement": 1,
        "m_rcWindow": {"left": 0, "top": 0, "right": 160, "bottom": 100},
        "m_crGradientFrom": "0x785028", "m_crGradientTo": "0x785028", "m_nGradientSteps": 0,
        "m_listObjects": [{
            "class": "CGraphicRectangle", "m_nKind": 2, "m_crGradientFrom": "0xFFFFFF", "m_crGradientTo": "0xFFFFFF",
            "m_nGradientAlpha": 128, "m_bBorder": 0, "m_rcBounds": {"left": 20, "top": 20, "right": 120, "bottom": 80},
            "m_pPoints": {"m_pData": [0, 0, 100, 60]}}],
    }],
}


def window_origin(name, timeout=60):
    """Screen position of the viewable top-level window called `name`, or None."""
    deadline = time.monotonic() + timeout * TIME_SCALE
    while time.monotonic() < deadline:
        info = subprocess.run(["xwininfo", "-name", name], capture_output=True, text=True).stdout
        if "IsViewable" in info:
            x = re.search(r"Absolute upper-left X:\s+(-?\d+)", info)
            y = re.search(r"Absolute upper-left Y:\s+(-?\d+)", info)
            return int(x.group(1)), int(y.group(1))
        time.sleep(0.3)
    return None


def screen_pixel(x, y):
    """(r, g, b) of the display at (x, y)."""
    out = subprocess.run(["import", "-window", "root", "-crop", f"1x1+{x}+{y}", "-depth", "8", "txt:-"],
                         capture_output=True, text=True).stdout
    m = re.search(r"#([0-9A-Fa-f]{6})", out)
    return tuple(int(m.group(1)[i:i + 2], 16) for i in (0, 2, 4)) if m else None


def shown_window_names(timeout=60, until=None):
    """Names of the viewable top-level windows on the display, once `until` (a name) is among them."""
    deadline = time.monotonic() + timeout * TIME_SCALE
    names = set()
    while time.monotonic() < deadline:
        tree = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True).stdout
        names = set()
        for wid, name in re.findall(r'^\s+(0x[0-9a-f]+) "([^"]*)"', tree, re.M):
            info = subprocess.run(["xwininfo", "-id", wid], capture_output=True, text=True).stdout
            if "IsViewable" in info:
                names.add(name)
        if until is None or until in names:
            return names
        time.sleep(0.3)
    return names


def set_up_versions():
    """Wine reports each version of REPORTED_WINDOWS to the player copy named for it (player.version_program),
    set once for the whole run: a case asks for its version by the program it starts, with no setting to make
    and undo around it, and other programs of the prefix keep theirs."""
    with tempfile.NamedTemporaryFile("w", suffix=".reg", delete=False) as f:
        f.write(version_settings(v for v, _, _ in REPORTED_WINDOWS))
    try:
        subprocess.run([ARGS.wine_run, "regedit", "/S", "Z:" + f.name.replace("/", "\\")],
                       env=dict(os.environ, WINEDEBUG="-all"), capture_output=True, check=True,
                       timeout=300 * TIME_SCALE)
    finally:
        os.unlink(f.name)


class StartUp(unittest.TestCase):
    def setUp(self):
        self.started = time.monotonic()
        self.disc = Disc(ARGS.exe, ARGS.build)
        self.runs = []

    def tearDown(self):
        for r in self.runs:
            r.kill()
        self.disc.cleanup()
        # Each case's time, for the emulated machine's budget.
        print(f"[{time.monotonic() - self.started:.0f} s] ", end="", file=sys.stderr, flush=True)

    def start(self, *args, env=None, version=None):
        """Starts the player; with `version`, Wine reports that Windows version to it."""
        r = Run(self.disc, args, env=env, program=self.disc.program(version))
        self.runs.append(r)
        return r

    def test_no_command_line_and_no_inf_says_it_cannot_run_directly(self):
        self.assertEqual(self.start().wait_for_box(), CANT_RUN)

    def test_inf_naming_zivi52_in_any_case_says_it_cannot_run_directly(self):
        self.disc.write("Autorun.inf", "[autorun]\r\nopen=Autorun.exe\r\nProject=zivi52\r\n")
        self.assertEqual(self.start().wait_for_box(), CANT_RUN)

    def test_missing_project_names_the_path(self):
        path = self.disc.windows_path("NOWHERE.VDX")
        self.assertEqual(self.start(path).wait_for_box(), path + " was not found.")

    def test_command_line_of_dashes_is_a_path_not_an_empty_command_line(self):
        # Without the dashes kept, "---" would read as no command line and run the disc from Autorun.inf.
        self.disc.write("Autorun.inf", "[autorun]\r\nProject=Missing\r\n")
        self.assertEqual(self.start("---").wait_for_box(), "--- was not found.")

    def test_inf_project_is_opened_beside_the_program(self):
        self.disc.write("Autorun.inf", "[autorun]\r\nProject=Missing\r\n")
        text = self.start().wait_for_box()
        self.assertTrue(text and text.endswith("\\Missing.VDX was not found."), text)

    def test_wrong_signature_ends_without_a_message(self):
        self.disc.write("BAD.VDX", b"\x0fVELDRANOSTRIMAx" + bytes(200))
        r = self.start(self.disc.windows_path("BAD.VDX"))
        self.assertIsNone(r.wait_for_box(timeout=30))
        self.assertEqual(r.wait_exit(), 0)

    def test_truncated_project_says_unexpected_format(self):
        pack(project(screens=1), os.path.join(self.disc.root, "CUT.VDX"))
        with open(os.path.join(self.disc.root, "CUT.VDX"), "r+b") as f:
            f.truncate(os.path.getsize(f.name) - 5)
        self.assertEqual(self.start(self.disc.windows_path("CUT.VDX")).wait_for_box(), "Unexpected file format.")

    def box_on(self, version, name):
        """The message box text of the project `name` on the disc, with Wine reporting `version`."""
        return self.start(self.disc.windows_path(name), version=version).wait_for_box()

    def test_project_refusing_the_system_shows_the_composed_text(self):
        pack(project(systems=0x02 | 0x20), os.path.join(self.disc.root, "OLD.VDX"))
        self.assertEqual(self.box_on("winxp", "OLD.VDX"), REFUSED_XP + "Windows 98;Windows 2000.")

    def test_project_refusal_uses_the_project_text(self):
        pack(project(systems=0, message="Only for old machines"), os.path.join(self.disc.root, "OWN.VDX"))
        self.assertEqual(self.box_on("win2k", "OWN.VDX"), "Only for old machines")

    def test_sixteen_bit_strings_are_read_in_the_systems_code_page(self):
        # Every string in the 16-bit form, the message's '#' made U+0100: Windows-1252 has no byte for it, the
        # system's code page 1252 has the best-fit 'A' (the portable table would give '?').
        path = os.path.join(self.disc.root, "WIDE.VDX")
        pack(project(systems=0, message="Only for old machines #"), path, "--form", "wide-strings")
        with open(path, "rb") as f:
            data = f.read()
        self.assertEqual(data.count("#".encode("utf-16-le")), 1)
        with open(path, "wb") as f:
            f.write(data.replace("#".encode("utf-16-le"), "\u0100".encode("utf-16-le")))
        self.assertEqual(self.box_on("win2k", "WIDE.VDX"), "Only for old machines A")

    def test_same_command_line_twice_second_ends_at_once(self):
        # The first instance stays up with its message box while the second starts.
        pack(project(systems=0, message="first"), os.path.join(self.disc.root, "ONE.VDX"))
        path = self.disc.windows_path("ONE.VDX")
        first = self.start(path, version="winxp")
        self.assertEqual(first.wait_for_box(), "first")
        second = self.start(path, version="winxp")
        self.assertIsNone(second.wait_for_box(timeout=30))
        self.assertEqual(second.wait_exit(), 0)
        # a different command line is another instance
        third = self.start(path, "-0", version="winxp")
        self.assertEqual(third.wait_for_box(), "first")

    def test_start_index_picks_the_first_screen_and_a_bad_one_falls_back(self):
        if not os.environ.get("DISPLAY"):
            self.skipTest("needs the test run's display (the test command provides one)")
        pack(project(screens=3), os.path.join(self.disc.root, "THREE.VDX"))
        path = self.disc.windows_path("THREE.VDX")
        for args, expected in (((path, "-1"), "S1"), ((path, "-7"), "S0"), ((path, "--1"), "S0")):
            with self.subTest(args=args):
                r = self.start(*args)
                names = shown_window_names(until=expected)
                self.assertIn(expected, names)
                self.assertFalse({"S0", "S1", "S2"} - {expected} & names)
                r.kill()

    def test_each_reported_windows_checks_starts_fades_and_blends(self):
        # The version-dependent paths under every Windows Wine can pretend to be: the system check names the
        # system; the screen opens (95 and NT 4.0 without the layered fade, the others through it) and its
        # half-opaque rectangle is blended (AlphaBlend on 98 and 5.x, the player's own blend on 95 and NT 4.0).
        pack(json.dumps(BLENDED_FADE), os.path.join(self.disc.root, "BLEND.VDX"))
        for version, bit, name in REPORTED_WINDOWS:
            with self.subTest(version=version):
                pack(project(systems=0x7F & ~bit, screens=1), os.path.join(self.disc.root, "NOTHIS.VDX"))
                refused = self.start(self.disc.windows_path("NOTHIS.VDX"), version=version)
                text = refused.wait_for_box()
                refused.kill()  # a second start with its command line would end at once (single instance)
                self.assertTrue(text and text.startswith(
                    f"The CD-ROM content isn't compatible with the operating system \"{name}\""), text)
                if not os.environ.get("DISPLAY"):
                    continue
                r = self.start(self.disc.windows_path("BLEND.VDX"), version=version)
                origin = window_origin("Blend")
                self.assertIsNotNone(origin, "the screen did not show")
                # Once the fade is over the blend is the same everywhere: half way from #285078 to white.
                deadline, got = time.monotonic() + 30 * TIME_SCALE, None
                while time.monotonic() < deadline:
                    got = screen_pixel(origin[0] + 70, origin[1] + 50)
                    if got and all(abs(a - b) <= 3 for a, b in zip(got, (0x94, 0xA8, 0xBC))):
                        break
                    time.sleep(0.3)
                self.assertTrue(got and all(abs(a - b) <= 3 for a, b in zip(got, (0x94, 0xA8, 0xBC))), got)
                self.assertEqual(screen_pixel(origin[0] + 10, origin[1] + 10), (0x28, 0x50, 0x78))
                r.kill()

    def test_scaled_display_shows_the_screen_at_its_pixel_size_and_sharp(self):
        # The manifest declares the player DPI aware: at 150 % the screen keeps its 160 x 100 pixels and the
        # rectangle's edge stays a one-pixel step (a stretched window would be bigger and blurred).
        if not os.environ.get("DISPLAY"):
            self.skipTest("needs the test run's display (the test command provides one)")
        pack(json.dumps(BLENDED_FADE), os.path.join(self.disc.root, "DPI.VDX"))
        key = "HKCU\\Control Panel\\Desktop"
        env = dict(os.environ, WINEDEBUG="-all")
        subprocess.run([ARGS.wine_run, "reg", "add", key, "/v", "LogPixels", "/t", "REG_DWORD", "/d", "144", "/f"],
                       env=env, capture_output=True, check=True)
        try:
            self.start(self.disc.windows_path("DPI.VDX"))
            origin = window_origin("Blend")
            self.assertIsNotNone(origin, "the screen did not show")
            info = subprocess.run(["xwininfo", "-name", "Blend"], capture_output=True, text=True).stdout
            size = (int(re.search(r"Width:\s+(\d+)", info).group(1)), int(re.search(r"Height:\s+(\d+)", info).group(1)))
            self.assertEqual(size, (160, 100))
            deadline = time.monotonic() + 30 * TIME_SCALE
            while time.monotonic() < deadline and screen_pixel(origin[0] + 70, origin[1] + 50) == (0x28, 0x50, 0x78):
                time.sleep(0.3)
            time.sleep(2)  # the fade's last steps
            self.assertEqual(screen_pixel(origin[0] + 19, origin[1] + 50), (0x28, 0x50, 0x78))
            inside = screen_pixel(origin[0] + 20, origin[1] + 50)
            self.assertTrue(all(abs(a - b) <= 3 for a, b in zip(inside, (0x94, 0xA8, 0xBC))), inside)
        finally:
            subprocess.run([ARGS.wine_run, "reg", "delete", key, "/v", "LogPixels", "/f"], env=env, capture_output=True)

    def test_french_and_spanish_users_read_their_language(self):
        cases = {
            "fr_FR.UTF-8": "Ce produit ne peut pas être exécuté directement !",
            "es_ES.UTF-8": "¡Este producto no se puede ejecutar directamente!",
        }
        for lang, expected in cases.items():
            with self.subTest(lang=lang):
                r = self.start(env={"LANG": lang, "LC_ALL": lang})
                self.assertEqual(r.wait_for_box(), expected)
                r.kill()


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--vdxpack", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--wine-run", required=True)
    ARGS, rest = parser.parse_known_args()
    began = time.monotonic()
    set_up_versions()
    print(f"[set-up {time.monotonic() - began:.0f} s]", file=sys.stderr, flush=True)
    # The desktop stays open for the whole run, as a real session's does: Wine closes it about a second after
    # its last program ends, and a player started while it closed found no display driver (no window and no
    # message box, exit code 0). A waiting command interpreter is that program.
    holder = subprocess.Popen([ARGS.wine_run, "cmd"], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, env=dict(os.environ, WINEDEBUG="-all"))
    try:
        result = unittest.main(argv=[sys.argv[0], *rest], verbosity=2, exit=False).result
    finally:
        holder.stdin.close()
        try:
            holder.wait(30 * TIME_SCALE)
        except subprocess.TimeoutExpired:
            holder.kill()
            holder.wait()
    print(f"[{time.monotonic() - began:.0f} s in all]", file=sys.stderr, flush=True)
    sys.exit(0 if result.wasSuccessful() else 1)
