// A screen stand-in for drawing tests: a 32-bit DIB section in a memory DC whose pixels can be read back,
// and objects made from records the way the loader makes them.
#pragma once
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Handles.h"
#include "base/RunningSystem.h"
#include "objects/GraphicObject.h"
#include "render/Effects.h"

class DrawCanvas {
public:
    DrawCanvas(int width, int height, COLORREF background)
        : m_width(width), m_height(height), m_savedVersion(RunningSystemVersion()) {
        // Partial opacity goes through AlphaBlend, as on the systems the player mostly meets, whatever
        // other tests set before.
        if (!g_hMsimg32) g_hMsimg32 = LoadLibraryA("msimg32.dll");
        SetRunningSystemVersionForTest(SystemVersion{5, 1, 2});
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;  // top-down: row y starts at y * width
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        m_dc.reset(CreateCompatibleDC(nullptr));
        m_bitmap.reset(CreateDIBSection(m_dc.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        m_bits = static_cast<uint32_t*>(bits);
        m_selected.emplace(m_dc.get(), m_bitmap.get());
        Fill(background);
    }
    ~DrawCanvas() { SetRunningSystemVersionForTest(m_savedVersion); }
    DrawCanvas(const DrawCanvas&) = delete;
    DrawCanvas& operator=(const DrawCanvas&) = delete;

    HDC dc() const { return m_dc.get(); }
    bool Valid() const { return m_bits != nullptr; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

    void Fill(COLORREF color) {
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x) Set(x, y, color);
    }
    void Set(int x, int y, COLORREF c) {
        GdiFlush();
        m_bits[size_t(y) * m_width + x] = (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
    }
    COLORREF At(int x, int y) const {
        GdiFlush();
        uint32_t p = m_bits[size_t(y) * m_width + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    // Pixels for which `pred` holds.
    int Count(const std::function<bool(COLORREF)>& pred) const {
        GdiFlush();
        int n = 0;
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x) n += pred(At(x, y)) ? 1 : 0;
        return n;
    }

private:
    int m_width, m_height;
    SystemVersion m_savedVersion;
    UniqueDC m_dc;
    UniqueBitmap m_bitmap;
    uint32_t* m_bits = nullptr;
    std::optional<SelectObjectScope> m_selected;
};

// Channel-wise closeness of two colours.
inline bool Near(COLORREF a, COLORREF b, int tolerance) {
    return std::abs(int(GetRValue(a)) - int(GetRValue(b))) <= tolerance &&
           std::abs(int(GetGValue(a)) - int(GetGValue(b))) <= tolerance &&
           std::abs(int(GetBValue(a)) - int(GetBValue(b))) <= tolerance;
}

// A record of `cls` with its class defaults, the given points in client coordinates and no border; `adjust`
// sets the fields a test is about. The object gets its region and bounds as after loading.
inline std::unique_ptr<CGraphicObject> MakeDrawObject(ArchiveClass cls, std::initializer_list<Point> points,
                                                      const std::function<void(CGraphicObjectRecord&)>& adjust = {}) {
    CGraphicObjectRecord r = MakeGraphicObjectRecord(cls);
    r.m_rcBounds = Rect{0, 0, 0, 0};
    r.m_pPoints = CQuickListPoint::WithPoints(points);
    r.m_bBorder = 0;
    if (adjust) adjust(r);
    return CreateGraphicObject(r);
}

// A flat fill of one colour at full opacity.
inline void SolidFill(CGraphicObjectRecord& r, COLORREF color, int opacity = 255) {
    r.m_crGradientFrom = r.m_crGradientTo = color;
    r.m_nGradientAlpha = opacity;
}

// Writes `size` bytes as the whole of the file `path`; true when all were written.
inline bool WriteWholeFile(const std::string& path, const void* data, size_t size) {
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const BOOL ok = WriteFile(f, data, DWORD(size), &written, nullptr);
    CloseHandle(f);
    return ok && written == size;
}

// Writes `bytes` as the file `name` in the temporary folder; its full name, or empty when it could not be written.
inline std::string WriteTempFile(const char* name, const std::string& bytes) {
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    const std::string path = std::string(folder) + name;
    return WriteWholeFile(path, bytes.data(), bytes.size()) ? path : std::string();
}

// Writes a 24-bit bitmap file of w by h in the temporary folder whose four quadrants have the given colours
// (top-left, top-right, bottom-left, bottom-right) and returns its full name.
inline std::string WriteQuadrantBmp(const char* name, int w, int h, COLORREF tl, COLORREF tr, COLORREF bl,
                                    COLORREF br) {
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    std::string path = std::string(folder) + name;
    const int stride = (w * 3 + 3) & ~3;
    std::vector<uint8_t> file(54 + size_t(stride) * h, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) file[at + i] = uint8_t(v >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, uint32_t(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(w));
    put32(22, uint32_t(h));
    file[26] = 1;
    file[28] = 24;
    for (int y = 0; y < h; ++y) {
        uint8_t* row = &file[54 + size_t(h - 1 - y) * stride];  // rows are stored bottom-up
        for (int x = 0; x < w; ++x) {
            COLORREF c = y < h / 2 ? (x < w / 2 ? tl : tr) : (x < w / 2 ? bl : br);
            row[3 * x] = GetBValue(c);
            row[3 * x + 1] = GetGValue(c);
            row[3 * x + 2] = GetRValue(c);
        }
    }
    return WriteWholeFile(path, file.data(), file.size()) ? path : std::string();
}
