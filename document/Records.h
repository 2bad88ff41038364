// Plain, portable records of the project file (.VDX).
//
// The reader fills these structs with every value the file stores, also the values the player keeps but never
// uses and the point-list slots beyond the count, so that WriteProject can give the same bytes back. Nothing
// here needs Win32: rectangles and points are the portable Rect/Point, strings are std::string holding
// Windows-1252 bytes exactly as stored (16-bit strings of the file are already converted to that code page).
//
// The Win32 runtime classes derive from these records and copy-construct from them:
//   CAutorunDoc     : CAutorunDocFields      (copy the header, then convert m_listScreens one by one)
//   CViewObject     : CViewObjectFields      (copy the fields, then convert m_listObjects one by one)
//   CGraphicObject… : CGraphicObjectRecord   (one flat record for every graphic class; m_classId tells which)
//   CNodeSpline     : CNodeSplineRecord
//
// What the runtime must still do after converting one object (the reader keeps the record exactly as stored):
//   1. Create an empty region object.
//   2. Make the points absolute: add m_rcBounds.left/top to every whole point (m_nCount / 2 points; an odd
//      last value is not shifted).
//   3. Call RebuildRegion(1). In the file this call happens in the middle of the record, so at that moment
//      the values read after the point list still held their class defaults: m_strAniFile was empty (the
//      animated icon's call therefore never loads an animation), the spline's node array was empty and its
//      run settings were 0. Call it in that state to behave the same.
//   4. For CGraphicSpline only: call RebuildRegion(0) once more, now with the nodes and settings in place.
// Media resolution (folders, file kinds, loading) is a separate pass after the whole document is converted.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Rect&) const = default;
};

struct Point {
    int32_t x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

// An 8-byte block the file stores but the player never interprets: kept as raw bytes.
using Block8 = std::array<uint8_t, 8>;

// The registered persistent classes, in registry order. All have the schema 0x0101.
enum class ArchiveClass : uint8_t {
    ViewObject,
    GraphicObject,
    GraphicRectangle,
    GraphicRoundRect,
    GraphicEllipse,
    GraphicCircle,
    GraphicCircleBy3P,
    GraphicPolygon,
    GraphicImage,
    GraphicText,
    ControlButton,
    GraphicSpline,
    GraphicAniIcon,
    NodeSpline,
    QuickListPoint,
    QuickListPointShort,
};
inline constexpr int kArchiveClassCount = 16;
inline constexpr uint16_t kArchiveSchema = 0x0101;

inline constexpr std::array<std::string_view, kArchiveClassCount> kArchiveClassNames = {
    "CViewObject",     "CGraphicObject",     "CGraphicRectangle", "CGraphicRoundRect",
    "CGraphicEllipse", "CGraphicCircle",     "CGraphicCircleBy3P", "CGraphicPolygon",
    "CGraphicImage",   "CGraphicText",       "CControlButton",    "CGraphicSpline",
    "CGraphicAniIcon", "CNodeSpline",        "CQuickListPoint",   "CQuickListPointShort",
};

inline constexpr std::string_view ArchiveClassName(ArchiveClass c) { return kArchiveClassNames[size_t(c)]; }

// True for the classes that may stand in a screen's object list.
inline constexpr bool IsGraphicClass(ArchiveClass c) {
    return c >= ArchiveClass::GraphicObject && c <= ArchiveClass::GraphicAniIcon;
}

// Growable array of 32-bit values holding points as (x, y) pairs. The slots vector IS the capacity: all
// m_pData.size() slots are stored in the file, also those beyond m_nCount. Invariant: 0 <= m_nCount <= capacity.
struct CQuickListPoint {
    // Object constructors start a list with this many zeroed slots.
    static constexpr int32_t DEFAULT_CAPACITY = 32;

    std::vector<int32_t> m_pData = std::vector<int32_t>(DEFAULT_CAPACITY, 0);
    int32_t m_nCount = 0;  // values in use, two per point

    int32_t Capacity() const { return int32_t(m_pData.size()); }
    int32_t PointCount() const { return m_nCount / 2; }
    Point GetPoint(int32_t i) const { return {m_pData[size_t(2 * i)], m_pData[size_t(2 * i + 1)]}; }
    void SetPoint(int32_t i, Point pt) {
        m_pData[size_t(2 * i)] = pt.x;
        m_pData[size_t(2 * i + 1)] = pt.y;
    }
    // The pair at slot m_nCount - 2; meaningful only when m_nCount >= 2.
    Point Last() const { return {m_pData[size_t(m_nCount - 2)], m_pData[size_t(m_nCount - 1)]}; }
    // Grows by exactly two slots when fewer than two are free, keeping the existing values.
    void AddPoint(Point pt) {
        if (Capacity() - m_nCount < 2) m_pData.resize(size_t(m_nCount) + 2, 0);
        m_pData[size_t(m_nCount)] = pt.x;
        m_pData[size_t(m_nCount) + 1] = pt.y;
        m_nCount += 2;
    }
    void RemoveLast() {
        if (m_nCount >= 2) m_nCount -= 2;
    }
    // A fresh constructor list holding exactly these points.
    static CQuickListPoint WithPoints(std::initializer_list<Point> pts) {
        CQuickListPoint list;
        for (Point p : pts) list.AddPoint(p);
        return list;
    }
    bool operator==(const CQuickListPoint&) const = default;
};

// One node of a spline: the path's tangent there and the object carried along the segment starting there.
struct CNodeSplineRecord {
    double m_dTangentX = 0.0;
    double m_dTangentY = 0.0;
    int32_t m_bSmooth = 1;
    int32_t m_nDuration = 1000;
    int32_t m_bRotate = 1;
    int32_t m_nObjectID = -1;
    std::string m_strSound;
    Point m_ptAnchor;
    int32_t m_bSoundLoop = 0;
    int32_t m_nZOrder = -1;
    bool operator==(const CNodeSplineRecord&) const = default;
};

// One graphic object of any class: the common record, then the spline's and the animated icon's own fields
// (used only when m_classId says so). Defaults are those of CGraphicObject; MakeGraphicObjectRecord applies
// a class's constructor defaults on top.
struct CGraphicObjectRecord {
    ArchiveClass m_classId = ArchiveClass::GraphicObject;

    // Common record, in file order.
    int32_t m_nReserved1 = 0;  // kept, not used
    int32_t m_bVisible = 1;
    int32_t m_nID = -1;
    int32_t m_nKind = 0;
    int32_t m_nType = 0;
    int32_t m_nRegionMode = 1;
    int32_t m_nGradientAlpha = 63;
    int32_t m_nAlpha = 63;
    int32_t m_nTextAlpha = 255;
    int32_t m_nPenStyle = 0;
    int32_t m_nPenWidth = 1;
    uint32_t m_crBorder = 0;
    int32_t m_bBorder = 1;
    uint32_t m_crGradientFrom = 0x64FFFF;
    uint32_t m_crGradientTo = 0xC8FFFF;
    int32_t m_nGradientType = 1;
    int32_t m_nGradientCenterX = 50;
    int32_t m_nGradientCenterY = 50;
    int32_t m_nGradientRange = 50;
    int32_t m_nGradientAngle = 0;
    int32_t m_nGradientSteps = 50;
    std::string m_strPicture;
    std::string m_strPicture2;
    std::string m_strPicture3;
    int32_t m_bSizeFromPicture = 1;
    int32_t m_bTransparent = 0;
    int32_t m_bKeyThenBlend = 0;
    uint32_t m_crTransparent = 0;
    int32_t m_nCornerSize = 20;
    int32_t m_bKeyFromPicture = 0;
    Block8 m_blockReserved31{};  // kept, not used
    std::string m_strText = "Text";
    int32_t m_bTextFromFile = 0;
    std::string m_strFontName = "Arial";
    int32_t m_nFontSize = 11;
    int32_t m_nFontAngle = 0;
    int32_t m_nTextFormat = 16;
    uint32_t m_dwFontStyle = 0x2000;
    int32_t m_bTextTransparent = 1;
    int32_t m_bUnderline = 0;
    int32_t m_bStrikeOut = 0;
    uint32_t m_crText = 0;
    uint32_t m_crText2 = 0;
    uint32_t m_crText3 = 0;
    uint32_t m_crTextBack = 0xFFFFFF;
    Point m_ptTextOffset;
    std::string m_strHoverSound;
    std::string m_strClickSound;
    std::string m_strCursor;
    std::string m_strTarget;
    int32_t m_nAction = 0;
    int32_t m_bHoverSoundWait = 0;
    int32_t m_bClickSoundWait = 0;
    int32_t m_bBorder2 = 1;
    int32_t m_bTransparent2 = 0;
    int32_t m_bKeyFromPicture2 = 0;
    int32_t m_bKeyThenBlend2 = 0;
    uint32_t m_crTransparent2 = 0;
    uint32_t m_crBorder2 = 0;
    Block8 m_blockReserved60{};  // kept, not used
    int32_t m_nAlpha2 = 0;
    int32_t m_bBorder3 = 1;
    int32_t m_bTransparent3 = 0;
    int32_t m_bKeyFromPicture3 = 0;
    int32_t m_bKeyThenBlend3 = 0;
    uint32_t m_crTransparent3 = 0;
    uint32_t m_crBorder3 = 0;
    Block8 m_blockReserved68{};  // kept, not used
    int32_t m_nAlpha3 = 0;
    int32_t m_nPopupID = -1;
    int32_t m_nPopupDelay = 0;
    int32_t m_nPopupDuration = -1;
    Rect m_rcBounds;
    // The point list, held by value (the name keeps the system's field name). Relative to m_rcBounds'
    // top-left as stored; the animated icon's are absolute.
    CQuickListPoint m_pPoints;
    std::string m_strReserved75;  // kept, not used
    std::string m_strAniFile;
    std::string m_strAniSound;
    std::string m_strParameters;
    std::string m_strReserved79;  // kept, not used
    std::array<int32_t, 10> m_nReserved80_89{};  // kept, not used
    // Stored only in files of version above 1.01.
    int32_t m_nReserved90 = 0;  // read past, not used
    int32_t m_nAnimationID = -1;

    // CGraphicSpline only. The node array is stored only in files of version above 1.01.
    std::vector<CNodeSplineRecord> m_pNodes;
    int32_t m_bAutoStart = 0;  // spline and animated icon
    int32_t m_bLoop = 0;       // spline and animated icon
    int32_t m_bRestore = 0;
    int32_t m_nLoopPause = 0;   // spline and animated icon
    int32_t m_nStartDelay = 0;  // spline and animated icon
    int32_t m_bPurgeSound = 0;  // spline and animated icon
    int32_t m_bCarriesAniIcon = 0;
    // CGraphicAniIcon only (besides the shared settings above).
    int32_t m_bHideAtEnd = 0;

    bool operator==(const CGraphicObjectRecord&) const = default;
};

// A record for `cls` with its constructor's defaults (kind, type code, opacity, corner points …).
CGraphicObjectRecord MakeGraphicObjectRecord(ArchiveClass cls);

// Every stored field of a screen except its object list.
struct CViewObjectFields {
    std::string m_strReserved1;  // kept, not used
    Rect m_rcWindow;
    std::string m_strName;
    int32_t m_nShape = 0;
    uint32_t m_dwFrame = 0x00C00000;
    int32_t m_bSizeFromPicture = 0;
    std::string m_strEnterSound;
    std::string m_strExitSound;
    std::string m_strCursor;
    int32_t m_bEnterSoundWait = 0;
    int32_t m_bExitSoundWait = 0;
    std::array<int32_t, 6> m_nReserved12_17{1, 0, 0, 0, 0, 0};  // kept, not used
    int32_t m_nReserved18 = 63;                                 // kept, not used
    std::string m_strBackground;
    uint32_t m_crGradientFrom = 0xFFFFFF;
    uint32_t m_crGradientTo = 0x000000;
    int32_t m_nGradientType = 0;
    int32_t m_nGradientCenterX = 50;
    int32_t m_nGradientCenterY = 50;
    int32_t m_nGradientRange = 50;
    int32_t m_nGradientAngle = 0;
    int32_t m_nGradientSteps = 50;
    int32_t m_nTransition = 0;
    std::array<int32_t, 8> m_nReserved29_36{0, 0, 0, 50, 2000, 50, 50, 1};  // kept, not used
    std::array<std::string, 5> m_strReserved37_41;                         // kept, not used
    int32_t m_bEnterSoundLoop = 0;
    int32_t m_nPlacement = 0;
    std::array<int32_t, 3> m_nReserved44_46{};  // kept, not used

    bool operator==(const CViewObjectFields&) const = default;
};

struct CViewObjectRecord : CViewObjectFields {
    std::vector<CGraphicObjectRecord> m_listObjects;  // drawing order
    bool operator==(const CViewObjectRecord&) const = default;
};

// The header's stored values (the signature is not kept: it is always "VELDRANOSTRIMAX").
struct CAutorunDocFields {
    int32_t m_nVersionMajor = 0;
    int32_t m_nVersionMinor = 0;
    uint32_t m_dwSystems = 0;
    std::string m_strReserved5;  // kept, not used
    std::string m_strFolder;     // as stored; the runtime overwrites it with the opened file's folder
    std::string m_strIconFile;
    std::string m_strReserved8;  // kept, not used
    std::string m_strReserved9;  // kept, not used
    int32_t m_nReserved10 = 0;   // kept, not used
    std::string m_strSystemMessage;
    std::array<std::string, 5> m_strReserved12_16;  // kept, not used
    std::array<int32_t, 5> m_nReserved17_21{};      // kept, not used

    // major + minor * 0.01 in double precision, as every version test of the format computes it.
    // Each step is rounded to a double: the x87 unit of 32-bit x86 builds keeps extra bits otherwise, and
    // 1 + 100 * 0.01 would come out above 2.00.
    double Version() const {
        volatile double minor = double(m_nVersionMinor) * 0.01;
        volatile double version = double(m_nVersionMajor) + minor;
        return version;
    }
    // Objects carry the animation id (and splines their nodes) only above 1.01.
    bool HasVersion102Fields() const { return Version() > 1.01; }

    bool operator==(const CAutorunDocFields&) const = default;
};

struct CAutorunDocRecord : CAutorunDocFields {
    std::vector<CViewObjectRecord> m_listScreens;  // file order
    bool operator==(const CAutorunDocRecord&) const = default;
};
