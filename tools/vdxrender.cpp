// vdxrender PROJECT.VDX INDEX OUT.png
// Draws screen INDEX of a project as its window paints right after opening (pop-ups hidden, buttons in
// their normal state), client area only, and writes it as a PNG. No window is shown: the screen is painted
// through the window's own painting code into an off-screen bitmap, with a hidden window of the screen's
// client size standing in for the window.
#include <windows.h>

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "base/Handles.h"
#include "base/SystemCodePage.h"
#include "animation/AnimationThread.h"
#include "objects/AutorunDoc.h"
#include "document/Project.h"
#include "objects/ViewObject.h"
#include "render/Effects.h"
#include "screen/ScreenPaint.h"

namespace {

int Fail(const std::string& text, int code = 1) {
    std::fprintf(stderr, "vdxrender: %s\n", text.c_str());
    return code;
}

// MSIMG32.DLL as the player loads it at start-up, so that objects below full opacity blend here too;
// freed on every way out.
class Msimg32Scope {
public:
    Msimg32Scope() {
        LoadMsimg32();
    }
    ~Msimg32Scope() {
        FreeMsimg32();
    }
    Msimg32Scope(const Msimg32Scope&) = delete;
    Msimg32Scope& operator=(const Msimg32Scope&) = delete;
};

INT_PTR CALLBACK QuietDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// The screen dialog template made into a window that is never shown (WS_VISIBLE taken off a copy).
HWND CreateHiddenScreenWindow() {
    HRSRC res = FindResourceW(nullptr, MAKEINTRESOURCEW(102), MAKEINTRESOURCEW(5));  // RT_DIALOG
    if (!res) return nullptr;
    const DWORD bytes = SizeofResource(nullptr, res);
    const auto* data = static_cast<const uint8_t*>(LockResource(LoadResource(nullptr, res)));
    if (!data || bytes < 16) return nullptr;
    std::vector<uint8_t> copy(data, data + bytes);
    // DLGTEMPLATEEX: version, signature, help id, extended style, style; DLGTEMPLATE starts with the style.
    const bool extended = copy[0] == 1 && copy[1] == 0 && copy[2] == 0xFF && copy[3] == 0xFF;
    auto* style = reinterpret_cast<DWORD*>(copy.data() + (extended ? 12 : 0));
    *style &= ~DWORD(WS_VISIBLE);
    return CreateDialogIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(copy.data()),
                                      nullptr, QuietDialogProc, 0);
}

bool WritePng(const std::string& path, int w, int h, const std::vector<uint8_t>& bgra) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    if (png && info && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, f);
        png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        std::vector<uint8_t> row(size_t(w) * 3);
        for (int y = 0; y < h; ++y) {
            const uint8_t* src = bgra.data() + size_t(y) * size_t(w) * 4;
            for (int x = 0; x < w; ++x) {
                row[size_t(x) * 3 + 0] = src[x * 4 + 2];
                row[size_t(x) * 3 + 1] = src[x * 4 + 1];
                row[size_t(x) * 3 + 2] = src[x * 4 + 0];
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    // The screen as the player shows it: 16-bit strings in the running system's code page.
    UseSystemCodePageForWideStrings();
    // --at MS: the screen MS milliseconds after it opened, its auto-start animations advanced on a virtual
    // clock (the same stepping as the player's, without waiting), identical on every run.
    long long atMs = -1;
    if (argc == 6 && std::string(argv[1]) == "--at") {
        char* endAt = nullptr;
        atMs = std::strtoll(argv[2], &endAt, 10);
        if (!*argv[2] || *endAt || atMs < 0) return Fail("MS must be a number of milliseconds from 0", 2);
        argv += 2;
        argc -= 2;
    }
    if (argc != 4) return Fail("usage: vdxrender [--at MS] PROJECT.VDX INDEX OUT.png", 2);
    // The player is started with a full path and finds its media folders beside it; a relative name would
    // put them at the root of the drive.
    std::string project = argv[1];
    if (DWORD n = GetFullPathNameA(argv[1], 0, nullptr, nullptr)) {
        std::string full(n, '\0');
        n = GetFullPathNameA(argv[1], n, full.data(), nullptr);
        if (n > 0 && n < full.size()) project = full.substr(0, n);
    }
    char* end = nullptr;
    const long index = std::strtol(argv[2], &end, 10);
    if (!*argv[2] || *end || index < 0) return Fail("INDEX must be a screen number from 0", 2);

    // Check the file first, so that a bad project gives a message here rather than a message box.
    std::ifstream in(project, std::ios::binary);
    if (!in) return Fail("cannot open " + project);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const ProjectReadResult read = ReadProject(bytes);
    if (!read.Ok()) return Fail(project + ": " + (read.detail.empty() ? "not a project file" : read.detail));

    const Msimg32Scope msimg32;
    CAutorunDoc doc;
    if (!doc.OnOpenDocument(project)) return Fail("cannot read " + project);
    // The same media pass as the player's, for every screen.
    for (auto& screen : doc.m_listScreens) {
        screen->ResolveMedia(doc.m_strFolder);
        screen->RecordHomePlaces();
    }
    CViewObject* screen = doc.ScreenAt(int(index));
    if (!screen) return Fail("no screen " + std::to_string(index) + " (the project has " +
                             std::to_string(doc.m_listScreens.size()) + ")");
    HidePopups(*screen);

    // A hidden window of the screen's client size: the background gradient spans its client rectangle.
    HWND wnd = CreateHiddenScreenWindow();
    if (!wnd) return Fail("cannot create the hidden screen window");
    RECT client;
    GetClientRect(wnd, &client);  // the template's size, kept when the screen gives none
    SIZE size = ScreenClientSize(*screen).value_or(SIZE{client.right, client.bottom});
    if (size.cx <= 0 || size.cy <= 0 || size.cx > 16384 || size.cy > 16384) {
        DestroyWindow(wnd);
        return Fail("screen " + std::to_string(index) + " has a client area of " + std::to_string(size.cx) +
                    " x " + std::to_string(size.cy));
    }
    // The template has no frame, so the window size is the client size.
    SetWindowPos(wnd, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    if (atMs >= 0) AdvanceOpeningAnimations(*screen, wnd, atMs);

    // Off-screen bitmap compatible with the display, as the window's paint uses.
    WindowDC screenDC(nullptr);
    UniqueDC mem(CreateCompatibleDC(screenDC.get()));
    UniqueBitmap bitmap(CreateCompatibleBitmap(screenDC.get(), size.cx, size.cy));
    if (!mem || !bitmap) {
        DestroyWindow(wnd);
        return Fail("cannot create an off-screen bitmap of " + std::to_string(size.cx) + " x " +
                    std::to_string(size.cy));
    }
    std::vector<uint8_t> pixels(size_t(size.cx) * size_t(size.cy) * 4);
    {
        SelectObjectScope select(mem.get(), bitmap.get());
        const RECT clip{0, 0, size.cx, size.cy};
        PaintScreen(*screen, mem.get(), clip, wnd);
    }
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = size.cx;
    bi.bmiHeader.biHeight = -size.cy;  // top-down
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    const int rows = GetDIBits(mem.get(), bitmap.get(), 0, UINT(size.cy), pixels.data(), &bi, DIB_RGB_COLORS);
    DestroyWindow(wnd);
    if (rows != size.cy) return Fail("cannot read the painted pixels");
    if (!WritePng(argv[3], size.cx, size.cy, pixels)) return Fail(std::string("cannot write ") + argv[3]);
    return 0;
}
