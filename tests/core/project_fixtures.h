// Project records with distinctive values in every field, for round trips, truncation sweeps and the
// non-canonical twins. Built in code so that no binary fixture has to be checked in.
#pragma once

#include "document/Records.h"

namespace fixtures {

// Every graphic class once, a spline with nodes, odd and empty point lists, high code-page bytes.
inline CAutorunDocRecord RichProject(int major = 2, int minor = 0) {
    CAutorunDocRecord doc;
    doc.m_nVersionMajor = major;
    doc.m_nVersionMinor = minor;
    doc.m_dwSystems = 0x7F;
    doc.m_strReserved5 = "five";
    doc.m_strFolder = "D:\\authoring\\";
    doc.m_strIconFile = "app.ico";
    doc.m_strSystemMessage = "Needs Windows 98 \x80 or later";  // euro sign in the code page
    doc.m_strReserved12_16[2] = std::string(300, 'x');             // needs a 16-bit length prefix
    doc.m_nReserved17_21 = {17, -18, 19, 20, 21};
    doc.m_nReserved10 = 10;

    bool v102 = doc.HasVersion102Fields();
    int id = 0;
    for (int screenNo = 0; screenNo < 2; ++screenNo) {
        CViewObjectRecord& s = doc.m_listScreens.emplace_back();
        s.m_strName = screenNo == 0 ? "Start" : "Caf\xE9";
        s.m_rcWindow = {100, 50, 20, 10};  // right < left is kept
        s.m_nShape = screenNo;
        s.m_strBackground = "back.bmp";
        s.m_nReserved12_17[5] = -5;
        s.m_strReserved37_41[4] = "forty-one";
        s.m_nPlacement = 2;
        for (int c = int(ArchiveClass::GraphicObject); c <= int(ArchiveClass::GraphicAniIcon); ++c) {
            CGraphicObjectRecord o = MakeGraphicObjectRecord(ArchiveClass(c));
            o.m_nID = id++;
            o.m_rcBounds = {10 * c, 20, 10 * c + 100, 70};
            o.m_strPicture2 = "hi" + std::to_string(c) + ".bmp";
            o.m_blockReserved60 = {1, 2, 3, 4, 5, 6, 7, uint8_t(c)};
            o.m_nReserved80_89[9] = c;
            o.m_ptTextOffset = {-c, c};
            if (v102) {
                o.m_nAnimationID = 100 + c;
                o.m_nReserved90 = -90;
            }
            switch (ArchiveClass(c)) {
            case ArchiveClass::GraphicPolygon:
                o.m_pPoints = CQuickListPoint{{1, 2, 3, 4, 5, 99, 98}, 5};  // odd count, slots beyond it
                break;
            case ArchiveClass::GraphicObject:
                o.m_pPoints = CQuickListPoint{{}, 0};  // no slots at all
                break;
            case ArchiveClass::GraphicSpline:
                o.m_pPoints = CQuickListPoint::WithPoints({{0, 0}, {50, 80}, {100, 0}});
                if (v102) {
                    for (int n = 0; n < 3; ++n) {
                        CNodeSplineRecord node;
                        node.m_dTangentX = 0.1 * n - 1e-300;
                        node.m_dTangentY = -0.0;
                        node.m_nObjectID = n;
                        node.m_strSound = n == 1 ? "whoosh.wav" : "";
                        node.m_ptAnchor = {n, -n};
                        o.m_pNodes.push_back(node);
                    }
                }
                o.m_bAutoStart = 1;
                o.m_bRestore = 1;
                o.m_nLoopPause = 250;
                o.m_bCarriesAniIcon = 1;
                break;
            case ArchiveClass::GraphicAniIcon:
                o.m_strAniFile = "spin.ani";
                o.m_bLoop = 1;
                o.m_nStartDelay = 500;
                o.m_bHideAtEnd = 1;
                break;
            default:
                break;
            }
            s.m_listObjects.push_back(std::move(o));
        }
    }
    return doc;
}

}  // namespace fixtures
