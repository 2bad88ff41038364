// vdxrender [--at MS | --frames FPS SECONDS] [--hover ID | --pressed ID | --popup ID] PROJECT.VDX INDEX OUT.png
// Draws screen INDEX of a project as its window paints right after opening (pop-ups hidden, buttons in
// their normal state, animated icons at their first step), client area only, and writes it as a PNG; a
// shaped screen's PNG is transparent outside its window region. No window is shown: the screen is painted
// through the window's own painting code into an off-screen bitmap, with a hidden window of the screen's
// client size standing in for the window.
// --at MS: the screen MS milliseconds after it opened, its auto-start animations advanced on a virtual clock.
// --frames FPS SECONDS: an animated PNG of the screen's first SECONDS, frame k being what --at k*1000/FPS draws.
// --hover ID, --pressed ID: button ID highlighted or pressed, with its pop-up when the player shows it at once;
// --popup ID: button ID highlighted and its pop-up shown, as after the pop-up's delay.
#include <windows.h>

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/Handles.h"
#include "base/SystemCodePage.h"
#include "animation/AnimationThread.h"
#include "objects/AutorunDoc.h"
#include "objects/ControlButton.h"
#include "document/Project.h"
#include "objects/ViewObject.h"
#include "render/Effects.h"
#include "screen/ScreenInput.h"
#include "screen/ScreenPaint.h"
#include "tools/ProjectCheck.h"
#include "tools/RenderArgs.h"
#include "tools/ToolHelp.h"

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

// The pixels of one painted screen, top-down BGRA; the alpha bytes count only when `alpha` is set.
struct Picture {
    int w = 0, h = 0;
    std::vector<uint8_t> bgra;
    bool alpha = false;
};

// The whole PNG file in memory (deterministic: no time, no text chunks).
std::optional<std::vector<uint8_t>> EncodePng(const Picture& picture) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    volatile bool ok = false;  // read after a longjmp
    if (png && info && !setjmp(png_jmpbuf(png))) {
        png_set_write_fn(
            png, &out,
            [](png_structp p, png_bytep data, png_size_t n) {
                auto* o = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
                o->insert(o->end(), data, data + n);
            },
            nullptr);
        const size_t channels = picture.alpha ? 4 : 3;
        png_set_IHDR(png, info, png_uint_32(picture.w), png_uint_32(picture.h), 8,
                     picture.alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        std::vector<uint8_t> row(size_t(picture.w) * channels);
        for (int y = 0; y < picture.h; ++y) {
            const uint8_t* src = picture.bgra.data() + size_t(y) * size_t(picture.w) * 4;
            for (size_t x = 0; x < size_t(picture.w); ++x) {
                row[x * channels + 0] = src[x * 4 + 2];
                row[x * channels + 1] = src[x * 4 + 1];
                row[x * channels + 2] = src[x * 4 + 0];
                if (picture.alpha) row[x * channels + 3] = src[x * 4 + 3];
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    if (!ok) return std::nullopt;
    return out;
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && written;
}

// --- animated PNG: each frame encoded by libpng, its image data moved into the animation's chunks --------

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

void PutChunk(std::vector<uint8_t>& out, const char (&type)[5], const std::vector<uint8_t>& data) {
    Put32(out, uint32_t(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, out.data() + start, uInt(out.size() - start));
    Put32(out, uint32_t(crc));
}

// The chunks of a PNG written by EncodePng: its header's data and all its image data, joined.
struct PngParts {
    std::vector<uint8_t> ihdr;
    std::vector<uint8_t> idat;
};

std::optional<PngParts> SplitPng(const std::vector<uint8_t>& png) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (png.size() < 8 || !std::equal(kSignature, kSignature + 8, png.begin())) return std::nullopt;
    PngParts parts;
    size_t pos = 8;
    while (pos + 12 <= png.size()) {
        const uint32_t n = uint32_t(png[pos]) << 24 | uint32_t(png[pos + 1]) << 16 | uint32_t(png[pos + 2]) << 8 |
                           uint32_t(png[pos + 3]);
        if (n > png.size() - pos - 12) return std::nullopt;
        const std::string type(png.begin() + std::ptrdiff_t(pos + 4), png.begin() + std::ptrdiff_t(pos + 8));
        const auto data = png.begin() + std::ptrdiff_t(pos + 8);
        if (type == "IHDR") parts.ihdr.assign(data, data + n);
        if (type == "IDAT") parts.idat.insert(parts.idat.end(), data, data + n);
        pos += 12 + size_t(n);
    }
    if (parts.ihdr.size() != 13 || parts.idat.empty()) return std::nullopt;
    return parts;
}

// Frame control: the whole canvas, shown 1/fps s, replacing the previous frame.
std::vector<uint8_t> FrameControl(uint32_t sequence, const Picture& p, int fps) {
    std::vector<uint8_t> d;
    Put32(d, sequence);
    Put32(d, uint32_t(p.w));
    Put32(d, uint32_t(p.h));
    Put32(d, 0);  // x offset
    Put32(d, 0);  // y offset
    d.push_back(0), d.push_back(1);                            // delay numerator 1
    d.push_back(uint8_t(fps >> 8)), d.push_back(uint8_t(fps));  // over fps
    d.push_back(0);  // dispose: none
    d.push_back(0);  // blend: source
    return d;
}

// Appends frame `index` (a PNG made by EncodePng) to the animation `out`, which frame 0 starts.
bool AppendFrame(std::vector<uint8_t>& out, uint32_t& sequence, int index, int frames, int fps,
                 const Picture& p, const std::vector<uint8_t>& png) {
    const std::optional<PngParts> parts = SplitPng(png);
    if (!parts) return false;
    if (index == 0) {
        static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        out.assign(kSignature, kSignature + 8);
        PutChunk(out, "IHDR", parts->ihdr);
        std::vector<uint8_t> actl;
        Put32(actl, uint32_t(frames));
        Put32(actl, 0);  // plays: for ever
        PutChunk(out, "acTL", actl);
        PutChunk(out, "fcTL", FrameControl(sequence++, p, fps));
        PutChunk(out, "IDAT", parts->idat);
        return true;
    }
    PutChunk(out, "fcTL", FrameControl(sequence++, p, fps));
    std::vector<uint8_t> fdat;
    Put32(fdat, sequence++);
    fdat.insert(fdat.end(), parts->idat.begin(), parts->idat.end());
    PutChunk(out, "fdAT", fdat);
    return true;
}

// --- what a preview adds to the painting: button states, the window's shape, messages -------------------

// The button `id` of the screen, or null with `error` set.
CControlButton* ButtonById(const CViewObject& screen, int id, long index, std::string& error) {
    CGraphicObject* object = screen.FindObjectByID(id);
    CControlButton* button = AsButton(object);
    if (!button)
        error = "screen " + std::to_string(index) + " has " + (object ? "no button with id " : "no object with id ") +
                std::to_string(id);
    return button;
}

// The look the pointer gives button `look.stateId`, as the screen window makes it: highlighted (state 2) or
// pressed (3), and its pop-up shown when the window shows it at once (no delay) or, with --popup, as after the
// delay.
bool ApplyButtonState(CViewObject& screen, HWND wnd, const RenderArgs& look, long index, std::string& error) {
    if (look.state == RenderState::None) return true;
    CControlButton* button = ButtonById(screen, look.stateId, index, error);
    if (!button) return false;
    if (look.state == RenderState::Popup && button->m_nPopupID == -1) {
        error = "button " + std::to_string(look.stateId) + " has no pop-up";
        return false;
    }
    button->SetState(wnd, look.state == RenderState::Pressed ? 3 : 2, FALSE);
    const bool popupNow = look.state == RenderState::Popup || button->m_nPopupDelay == 0;
    if (popupNow && button->m_nPopupID != -1) {
        CGraphicObject* popup = screen.FindObjectByID(button->m_nPopupID);
        if (!popup && look.state == RenderState::Popup) {
            error = "the pop-up " + std::to_string(button->m_nPopupID) + " of button " + std::to_string(look.stateId) +
                    " names no object of the screen";
            return false;
        }
        if (popup) popup->m_bVisible = TRUE;
    }
    return true;
}

// A shaped screen shows only its window region: outside it, the picture becomes transparent. The region is
// the one the screen window gives itself as it opens, kept for every frame as the window keeps it: per pixel,
// 1 inside and 0 outside; empty for a rectangular window.
bool MakeWindowShapeMask(const CViewObject& screen, SIZE size, std::vector<uint8_t>& inside, std::string& error) {
    inside.clear();
    if (screen.m_nShape != 1) return true;
    const RECT client{0, 0, size.cx, size.cy};
    const UniqueRgn region = screen.BuildWindowRegion(client);
    if (!region) return true;  // no region part: the window stays a rectangle
    WindowDC screenDC(nullptr);
    UniqueDC mem(CreateCompatibleDC(screenDC.get()));
    UniqueBitmap bitmap(CreateCompatibleBitmap(screenDC.get(), size.cx, size.cy));
    if (!mem || !bitmap) {
        error = "cannot create the window shape's mask";
        return false;
    }
    std::vector<uint8_t> mask(size_t(size.cx) * size_t(size.cy) * 4);
    {
        SelectObjectScope select(mem.get(), bitmap.get());
        FillRect(mem.get(), &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        FillRgn(mem.get(), region.get(), static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = size.cx;
    bi.bmiHeader.biHeight = -size.cy;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    if (GetDIBits(mem.get(), bitmap.get(), 0, UINT(size.cy), mask.data(), &bi, DIB_RGB_COLORS) != size.cy) {
        error = "cannot read the window shape's mask";
        return false;
    }
    inside.resize(mask.size() / 4);
    for (size_t i = 0; i < inside.size(); ++i) inside[i] = mask[4 * i + 1] >= 128;
    return true;
}

void ApplyWindowShape(const std::vector<uint8_t>& inside, Picture& picture) {
    if (inside.empty()) return;
    for (size_t i = 0; i < inside.size(); ++i) {
        uint8_t* p = &picture.bgra[4 * i];
        if (inside[i])
            p[3] = 255;
        else
            p[0] = p[1] = p[2] = p[3] = 0;
    }
    picture.alpha = true;
}

// Media the screen names that the player would not find or could not decode: the preview draws without them
// (as the player does), so they are listed rather than left out in silence.
void ReportMissingMedia(const std::string& project, long index) {
    ProjectReadResult read;
    std::string error;
    if (projectcheck::ReadProjectFile(project, read, error) != 0) return;
    projectcheck::Checker checker(read.doc, projectcheck::ProjectFolderOf(project));
    checker.Run();
    for (const projectcheck::MediaEntry& m : checker.Media()) {
        if (m.ok || m.screen != int(index)) continue;
        for (const projectcheck::Finding& f : checker.Findings())
            if (f.screen == m.screen && f.object == m.object && f.field == m.field)
                std::fprintf(stderr, "vdxrender: %s\n", projectcheck::DrawnWithoutLine(read.doc, f).c_str());
    }
}

// Under Wine, the screen window needs an X display; without one, Wine fails deep inside window creation.
bool WineWithoutDisplay() {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    if (!ntdll || !GetProcAddress(ntdll, "wine_get_version")) return false;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* v = std::getenv(name);
        if (v && *v) return false;
    }
    return true;
}

// Draws one screen of a project. The project is read, checked and prepared once (media resolved, home places
// recorded, pop-ups hidden), and the hidden window and off-screen bitmap are made once. Each picture opens the
// screen again as the player does when it shows a screen a second time (its carried pictures back home,
// unturned and visible, its icons at their first step) and advances it on the virtual clock to the moment
// asked for, so that --frames draws frame k exactly as --at k*1000/FPS does, and what its objects keep from
// one paint to the next (decoded and turned pictures, layers, fonts) is made once. Only the screen drawn is
// prepared: no other screen's media is touched.
class FrameRenderer {
public:
    // False with `error` set when the project or the screen cannot be drawn.
    bool Open(const std::string& project, long index, std::string& error) {
        m_project = project, m_index = index;
        std::ifstream in(project, std::ios::binary);
        if (!in) {
            error = "cannot open " + project;
            return false;
        }
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const ProjectReadResult read = ReadProject(bytes);
        if (!read.Ok()) {
            error = project + ": " + (read.detail.empty() ? "not a project file" : read.detail);
            return false;
        }
        m_screen = LoadScreen(m_doc, error);
        if (!m_screen) return false;
        CViewObject* screen = m_screen;
        m_wnd.reset(CreateHiddenScreenWindow());
        if (!m_wnd) {
            error = "cannot create the hidden screen window";
            return false;
        }
        RECT client;
        GetClientRect(m_wnd.get(), &client);
        m_size = screen->ClientSize().value_or(SIZE{client.right, client.bottom});
        if (m_size.cx <= 0 || m_size.cy <= 0 || m_size.cx > 16384 || m_size.cy > 16384) {
            error = "screen " + std::to_string(index) + " has a client area of " + std::to_string(m_size.cx) +
                    " x " + std::to_string(m_size.cy);
            return false;
        }
        SetWindowPos(m_wnd.get(), nullptr, 0, 0, m_size.cx, m_size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        WindowDC screenDC(nullptr);
        m_mem.reset(CreateCompatibleDC(screenDC.get()));
        m_bitmap.reset(CreateCompatibleBitmap(screenDC.get(), m_size.cx, m_size.cy));
        if (!m_mem || !m_bitmap) {
            error = "cannot create an off-screen bitmap of " + std::to_string(m_size.cx) + " x " +
                    std::to_string(m_size.cy);
            return false;
        }
        return MakeWindowShapeMask(*screen, m_size, m_shapeMask, error);
    }

    // The screen `atMs` after it opened (-1: right after opening, no run advanced), with the button look `look`
    // asks for.
    std::optional<Picture> Frame(long long atMs, const RenderArgs& look, std::string& error) {
        CViewObject* screen = m_screen;
        // The opening's preparation always (animated icons show from the start); runs advanced only with a time.
        // No window to invalidate: the frame is drawn whole, and each invalidation would be a round trip to
        // the window system at every step of every run.
        AdvanceOpeningAnimations(*screen, nullptr, atMs);
        if (!ApplyButtonState(*screen, m_wnd.get(), look, m_index, error)) return std::nullopt;
        Picture picture{int(m_size.cx), int(m_size.cy), std::vector<uint8_t>(size_t(m_size.cx) * size_t(m_size.cy) * 4)};
        {
            SelectObjectScope select(m_mem.get(), m_bitmap.get());
            const RECT clip{0, 0, m_size.cx, m_size.cy};
            PaintScreen(*screen, m_mem.get(), clip, m_wnd.get());
        }
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
        bi.bmiHeader.biWidth = m_size.cx;
        bi.bmiHeader.biHeight = -m_size.cy;  // top-down
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        if (GetDIBits(m_mem.get(), m_bitmap.get(), 0, UINT(m_size.cy), picture.bgra.data(), &bi, DIB_RGB_COLORS) !=
            m_size.cy) {
            error = "cannot read the painted pixels";
            return std::nullopt;
        }
        ApplyWindowShape(m_shapeMask, picture);
        return picture;
    }

private:
    // The screen as it opens, prepared as the player prepares it (media resolved, home places recorded,
    // pop-ups hidden); null with `error` set.
    CViewObject* LoadScreen(CAutorunDoc& doc, std::string& error) const {
        if (!doc.OnOpenDocument(m_project)) {
            error = "cannot read " + m_project;
            return nullptr;
        }
        CViewObject* screen = doc.ScreenAt(int(m_index));
        if (!screen) {
            error = "no screen " + std::to_string(m_index) + " (the project has " +
                    std::to_string(doc.m_listScreens.size()) + ")";
            return nullptr;
        }
        screen->ResolveMedia(doc.m_strFolder);
        screen->RecordHomePlaces();
        screen->HidePopups();
        return screen;
    }

    std::string m_project;
    long m_index = 0;
    CAutorunDoc m_doc;
    CViewObject* m_screen = nullptr;  // in m_doc
    UniqueWindow m_wnd;
    SIZE m_size{};
    std::vector<uint8_t> m_shapeMask;  // the window's shape as it opened (MakeWindowShapeMask)
    UniqueDC m_mem;
    UniqueBitmap m_bitmap;
};

// Writes the animated PNG of --frames.
int RenderFrames(const std::string& project, const RenderArgs& args) {
    std::string error;
    FrameRenderer renderer;
    if (!renderer.Open(project, args.index, error)) return Fail(error);
    std::vector<uint8_t> animation;
    uint32_t sequence = 0;
    const int fps = args.fps;
    for (long long k = 0; k < args.frames; ++k) {
        const std::optional<Picture> picture = renderer.Frame(k * 1000 / fps, args, error);
        if (!picture) return Fail(error);
        const auto png = EncodePng(*picture);
        if (!png || !AppendFrame(animation, sequence, int(k), int(args.frames), fps, *picture, *png))
            return Fail("cannot encode frame " + std::to_string(k));
    }
    PutChunk(animation, "IEND", {});
    if (!WriteBytes(args.out, animation)) return Fail("cannot write " + args.out);
    return 0;
}

const std::string kHelp = std::string(kRenderUsage) + "\n" + kRenderOptionsHelp +
                          "\n"
                          "Windows program: on Linux run the native vdxrender, which runs this one under Wine.\n"
                          "Exit 0 written, 1 the screen cannot be drawn, 2 usage error.\n"
                          "\n"
                          "example: vdxrender.exe MYDISC.VDX 0 welcome.png\n";

}  // namespace

int main(int argc, char** argv) {
    if (PrintHelpIfAsked(argc, argv, kHelp.c_str())) return 0;
    // The screen as the player shows it: 16-bit strings in the running system's code page.
    UseSystemCodePageForWideStrings();
    const RenderArgsResult parsed = ParseRenderArgs(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.args) return Fail(parsed.error, 2);
    const RenderArgs& args = *parsed.args;
    if (const std::string hint = ProjectJsonHint(args.project, "vdxrender"); !hint.empty()) return Fail(hint, 2);
    if (WineWithoutDisplay())
        return Fail("needs a display: it draws through a hidden window, which Wine makes on an X display. Run "
                    "the native vdxrender command instead (it starts a virtual display when there is none), set "
                    "DISPLAY, or run it in a virtual one: xvfb-run -a wine vdxrender.exe ...", 2);
    // The player is started with a full path and finds its media folders beside it; a relative name would
    // put them at the root of the drive.
    std::string project = args.project;
    if (DWORD n = GetFullPathNameA(args.project.c_str(), 0, nullptr, nullptr)) {
        std::string full(n, '\0');
        n = GetFullPathNameA(args.project.c_str(), n, full.data(), nullptr);
        if (n > 0 && n < full.size()) project = full.substr(0, n);
    }
    const std::string& outPath = args.out;

    const Msimg32Scope msimg32;
    std::string error;
    ReportMissingMedia(project, args.index);
    if (args.frames == 0) {
        // --at MS: the screen MS milliseconds after it opened, its auto-start animations advanced on a virtual
        // clock (the same stepping as the player's, without waiting), identical on every run.
        FrameRenderer renderer;
        if (!renderer.Open(project, args.index, error)) return Fail(error);
        const std::optional<Picture> picture = renderer.Frame(args.atMs, args, error);
        if (!picture) return Fail(error);
        const auto png = EncodePng(*picture);
        if (!png || !WriteBytes(outPath, *png)) return Fail("cannot write " + outPath);
        return 0;
    }

    return RenderFrames(project, args);
}
