"""The player must be one self-contained exe: every DLL it imports is one of Windows' own."""
import subprocess
import sys

SYSTEM_DLLS = {
    "kernel32.dll", "user32.dll", "gdi32.dll", "winmm.dll", "shell32.dll", "comdlg32.dll", "msvcrt.dll",
    "advapi32.dll", "msvfw32.dll", "avifil32.dll", "ole32.dll", "oleaut32.dll", "comctl32.dll", "msimg32.dll",
    "ntdll.dll", "version.dll", "shlwapi.dll",
}


def main(objdump, exe):
    out = subprocess.run([objdump, "-p", exe], check=True, capture_output=True, text=True).stdout
    dlls = sorted({line.split(":", 1)[1].strip().lower() for line in out.splitlines()
                   if line.strip().startswith("DLL Name:")})
    foreign = [d for d in dlls if d not in SYSTEM_DLLS and not d.startswith("api-ms-win-")]
    print("imports:", ", ".join(dlls))
    if foreign:
        print("not a Windows DLL:", ", ".join(foreign))
        return 1
    if "msimg32.dll" in dlls:
        print("MSIMG32.DLL must be loaded at run time, not imported")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
