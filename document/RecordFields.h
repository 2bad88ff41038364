// The stored fields of each record, in file order, named once for the reader, the writer and the JSON form.
// A visitor is called as v(name, field) for every field; R is the record type, const or not.
#pragma once

#include "document/Records.h"

// Header items after the signature and the version (systems .. the five values before the screen list).
template <class R, class V>
void VisitDocHeaderFields(R& d, V&& v) {
    v("m_dwSystems", d.m_dwSystems);
    v("m_strReserved5", d.m_strReserved5);
    v("m_strFolder", d.m_strFolder);
    v("m_strIconFile", d.m_strIconFile);
    v("m_strReserved8", d.m_strReserved8);
    v("m_strReserved9", d.m_strReserved9);
    v("m_nReserved10", d.m_nReserved10);
    v("m_strSystemMessage", d.m_strSystemMessage);
    v("m_strReserved12_16", d.m_strReserved12_16);
    v("m_nReserved17_21", d.m_nReserved17_21);
}

// The screen record before its object list.
template <class R, class V>
void VisitScreenFields(R& s, V&& v) {
    v("m_strReserved1", s.m_strReserved1);
    v("m_rcWindow", s.m_rcWindow);
    v("m_strName", s.m_strName);
    v("m_nShape", s.m_nShape);
    v("m_dwFrame", s.m_dwFrame);
    v("m_bSizeFromPicture", s.m_bSizeFromPicture);
    v("m_strEnterSound", s.m_strEnterSound);
    v("m_strExitSound", s.m_strExitSound);
    v("m_strCursor", s.m_strCursor);
    v("m_bEnterSoundWait", s.m_bEnterSoundWait);
    v("m_bExitSoundWait", s.m_bExitSoundWait);
    v("m_nReserved12_17", s.m_nReserved12_17);
    v("m_nReserved18", s.m_nReserved18);
    v("m_strBackground", s.m_strBackground);
    v("m_crGradientFrom", s.m_crGradientFrom);
    v("m_crGradientTo", s.m_crGradientTo);
    v("m_nGradientType", s.m_nGradientType);
    v("m_nGradientCenterX", s.m_nGradientCenterX);
    v("m_nGradientCenterY", s.m_nGradientCenterY);
    v("m_nGradientRange", s.m_nGradientRange);
    v("m_nGradientAngle", s.m_nGradientAngle);
    v("m_nGradientSteps", s.m_nGradientSteps);
    v("m_nTransition", s.m_nTransition);
    v("m_nReserved29_36", s.m_nReserved29_36);
    v("m_strReserved37_41", s.m_strReserved37_41);
    v("m_bEnterSoundLoop", s.m_bEnterSoundLoop);
    v("m_nPlacement", s.m_nPlacement);
    v("m_nReserved44_46", s.m_nReserved44_46);
}

// The common object record up to the bounds; the point list follows without a tag.
template <class R, class V>
void VisitObjectHead(R& o, V&& v) {
    v("m_nReserved1", o.m_nReserved1);
    v("m_bVisible", o.m_bVisible);
    v("m_nID", o.m_nID);
    v("m_nKind", o.m_nKind);
    v("m_nType", o.m_nType);
    v("m_nRegionMode", o.m_nRegionMode);
    v("m_nGradientAlpha", o.m_nGradientAlpha);
    v("m_nAlpha", o.m_nAlpha);
    v("m_nTextAlpha", o.m_nTextAlpha);
    v("m_nPenStyle", o.m_nPenStyle);
    v("m_nPenWidth", o.m_nPenWidth);
    v("m_crBorder", o.m_crBorder);
    v("m_bBorder", o.m_bBorder);
    v("m_crGradientFrom", o.m_crGradientFrom);
    v("m_crGradientTo", o.m_crGradientTo);
    v("m_nGradientType", o.m_nGradientType);
    v("m_nGradientCenterX", o.m_nGradientCenterX);
    v("m_nGradientCenterY", o.m_nGradientCenterY);
    v("m_nGradientRange", o.m_nGradientRange);
    v("m_nGradientAngle", o.m_nGradientAngle);
    v("m_nGradientSteps", o.m_nGradientSteps);
    v("m_strPicture", o.m_strPicture);
    v("m_strPicture2", o.m_strPicture2);
    v("m_strPicture3", o.m_strPicture3);
    v("m_bSizeFromPicture", o.m_bSizeFromPicture);
    v("m_bTransparent", o.m_bTransparent);
    v("m_bKeyThenBlend", o.m_bKeyThenBlend);
    v("m_crTransparent", o.m_crTransparent);
    v("m_nCornerSize", o.m_nCornerSize);
    v("m_bKeyFromPicture", o.m_bKeyFromPicture);
    v("m_blockReserved31", o.m_blockReserved31);
    v("m_strText", o.m_strText);
    v("m_bTextFromFile", o.m_bTextFromFile);
    v("m_strFontName", o.m_strFontName);
    v("m_nFontSize", o.m_nFontSize);
    v("m_nFontAngle", o.m_nFontAngle);
    v("m_nTextFormat", o.m_nTextFormat);
    v("m_dwFontStyle", o.m_dwFontStyle);
    v("m_bTextTransparent", o.m_bTextTransparent);
    v("m_bUnderline", o.m_bUnderline);
    v("m_bStrikeOut", o.m_bStrikeOut);
    v("m_crText", o.m_crText);
    v("m_crText2", o.m_crText2);
    v("m_crText3", o.m_crText3);
    v("m_crTextBack", o.m_crTextBack);
    v("m_ptTextOffset", o.m_ptTextOffset);
    v("m_strHoverSound", o.m_strHoverSound);
    v("m_strClickSound", o.m_strClickSound);
    v("m_strCursor", o.m_strCursor);
    v("m_strTarget", o.m_strTarget);
    v("m_nAction", o.m_nAction);
    v("m_bHoverSoundWait", o.m_bHoverSoundWait);
    v("m_bClickSoundWait", o.m_bClickSoundWait);
    v("m_bBorder2", o.m_bBorder2);
    v("m_bTransparent2", o.m_bTransparent2);
    v("m_bKeyFromPicture2", o.m_bKeyFromPicture2);
    v("m_bKeyThenBlend2", o.m_bKeyThenBlend2);
    v("m_crTransparent2", o.m_crTransparent2);
    v("m_crBorder2", o.m_crBorder2);
    v("m_blockReserved60", o.m_blockReserved60);
    v("m_nAlpha2", o.m_nAlpha2);
    v("m_bBorder3", o.m_bBorder3);
    v("m_bTransparent3", o.m_bTransparent3);
    v("m_bKeyFromPicture3", o.m_bKeyFromPicture3);
    v("m_bKeyThenBlend3", o.m_bKeyThenBlend3);
    v("m_crTransparent3", o.m_crTransparent3);
    v("m_crBorder3", o.m_crBorder3);
    v("m_blockReserved68", o.m_blockReserved68);
    v("m_nAlpha3", o.m_nAlpha3);
    v("m_nPopupID", o.m_nPopupID);
    v("m_nPopupDelay", o.m_nPopupDelay);
    v("m_nPopupDuration", o.m_nPopupDuration);
    v("m_rcBounds", o.m_rcBounds);
}

// The common object record after the point list, up to the values every version stores.
template <class R, class V>
void VisitObjectTail(R& o, V&& v) {
    v("m_strReserved75", o.m_strReserved75);
    v("m_strAniFile", o.m_strAniFile);
    v("m_strAniSound", o.m_strAniSound);
    v("m_strParameters", o.m_strParameters);
    v("m_strReserved79", o.m_strReserved79);
    v("m_nReserved80_89", o.m_nReserved80_89);
}

// Stored only by files of version above 1.01.
template <class R, class V>
void VisitObjectVersion102(R& o, V&& v) {
    v("m_nReserved90", o.m_nReserved90);
    v("m_nAnimationID", o.m_nAnimationID);
}

template <class R, class V>
void VisitNodeFields(R& n, V&& v) {
    v("m_dTangentX", n.m_dTangentX);
    v("m_dTangentY", n.m_dTangentY);
    v("m_bSmooth", n.m_bSmooth);
    v("m_nDuration", n.m_nDuration);
    v("m_bRotate", n.m_bRotate);
    v("m_nObjectID", n.m_nObjectID);
    v("m_strSound", n.m_strSound);
    v("m_ptAnchor", n.m_ptAnchor);
    v("m_bSoundLoop", n.m_bSoundLoop);
    v("m_nZOrder", n.m_nZOrder);
}

// The spline's settings after its node array (present at every version).
template <class R, class V>
void VisitSplineSettings(R& o, V&& v) {
    v("m_bAutoStart", o.m_bAutoStart);
    v("m_bLoop", o.m_bLoop);
    v("m_bRestore", o.m_bRestore);
    v("m_nLoopPause", o.m_nLoopPause);
    v("m_nStartDelay", o.m_nStartDelay);
    v("m_bPurgeSound", o.m_bPurgeSound);
    v("m_bCarriesAniIcon", o.m_bCarriesAniIcon);
}

// The animated icon's settings after the common record (present at every version).
template <class R, class V>
void VisitAniIconSettings(R& o, V&& v) {
    v("m_bAutoStart", o.m_bAutoStart);
    v("m_bLoop", o.m_bLoop);
    v("m_nLoopPause", o.m_nLoopPause);
    v("m_nStartDelay", o.m_nStartDelay);
    v("m_bPurgeSound", o.m_bPurgeSound);
    v("m_bHideAtEnd", o.m_bHideAtEnd);
}
