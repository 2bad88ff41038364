// The stored fields of each record, in file order, named and described once for the reader, the writer, the JSON
// form, its JSON Schema and the field reference (docs/vdx-project.schema.json, docs/vdx-fields.md).
// A visitor is called as v(info, field) for every field; R is the record type, const or not. FieldInfo converts
// to the field's name, so a visitor that needs only the name takes a `const char*`.
#pragma once

#include "document/FieldInfo.h"
#include "document/Records.h"

namespace fieldinfo {

using V = FieldValue;

// The entries are single bits that one field combines with OR, unlike the pick-one lists handed
// over as .values. Together they make 0x7F (1 + 2 + 4 + 8 + 16 + 32 + 64 = 127), the number
// m_dwSystems quotes for "all allowed", so a new entry here makes that text wrong. 0x60 (96), for
// example, means Windows 2000 and Windows XP.
inline constexpr V kSystems[] = {
    {0x01, "Windows 95"},      {0x02, "Windows 98"},       {0x04, "Windows Me"}, {0x08, "Windows NT 3.51"},
    {0x10, "Windows NT 4.0"},  {0x20, "Windows 2000"},     {0x40, "Windows XP"},
};
// These are the Win32 window style bits. The entries overlap: 0xC00000 is 0x400000 and 0x800000
// together, so a caption is present only if both bits are set. A plain non-zero test against
// 0xC00000 would also report a caption for 0x800000 alone, a thin border. 0xC20000 reads as a
// caption with a minimise box.
inline constexpr V kFrame[] = {
    {0x10000, "maximise box"}, {0x20000, "minimise box"}, {0x40000, "sizing frame"},
    {0x400000, "dialog frame"}, {0x800000, "thin border"}, {0xC00000, "caption (border and dialog frame)"},
};
inline constexpr V kShape[] = {
    {0, "rectangular window"},
    {1, "the window takes the shape of the screen's region objects (kind 1); no frame or caption"},
};
// The numbers between the two entries are not listed. m_nTransition covers them with its
// .otherValues text, by which 1, 2 and 3 open the window at once, just like 0.
inline constexpr V kTransition[] = {{0, "none: the window shows at once"}, {4, "fade in"}};
inline constexpr V kPlacement[] = {
    {0, "keep the previous window's top-left corner (the first screen: the desktop's top-left)"},
    {1, "centred on the desktop"},
    {2, "keep the centre of the previous shaped screen's region"},
};
// The values come from ObjectKind, but descriptions further down cite kinds as plain digits ("kind
// 1", "kind 2 or 4"). Those texts do not follow a change of the constants and have to be edited by
// hand.
inline constexpr V kKind[] = {
    {ObjectKind::None, "no role: neither drawn nor clicked"},
    {ObjectKind::Region, "part of the window's shape (screens with m_nShape 1), not drawn"},
    {ObjectKind::Drawn, "an ordinary drawn object"},
    {ObjectKind::Button, "a button: highlighted under the mouse, runs its action when clicked"},
    {ObjectKind::Popup, "a pop-up: hidden until a button that names it (m_nPopupID) is hovered"},
    {ObjectKind::Path, "a motion path: carries the objects its nodes name"},
    {ObjectKind::AniIcon, "an animated icon"},
};
// Zero is shared by the classes that have no code here. A motion path, for one, is not listed, so
// m_nType alone cannot tell which class a record with 0 belongs to.
inline constexpr V kType[] = {
    {0, "any other class"},           {TypeCode::RoundRect, "rounded rectangle"}, {TypeCode::Picture, "picture"},
    {TypeCode::Text, "text"},         {TypeCode::Button, "button"},               {TypeCode::AniIcon, "animated icon"},
};
inline constexpr V kRegionMode[] = {{0, "cut out of the window's shape"}, {1, "added to the window's shape"}};
// The numbers are those of the GDI pen styles, PS_SOLID (0) to PS_NULL (5).
inline constexpr V kPenStyle[] = {{0, "solid"}, {1, "dashes"}, {2, "dots"}, {3, "dash dot"}, {4, "dash dot dot"}, {5, "no line"}};
inline constexpr V kGradientType[] = {{0, "bands turned by the gradient angle"}, {1, "radial, around the centre"}};
// The bits are the DT_ flags of the Win32 DrawText call. 37 is 0x25 = 0x01 + 0x04 + 0x20: centred
// both ways on a single line. 17 is 0x11 = 0x01 + 0x10: centred with wrapping. The two vertical
// flags need 0x20 beside them, so 0x05 without it centres only across the width.
inline constexpr V kTextFormat[] = {
    {0x01, "centred horizontally"}, {0x02, "right-aligned"}, {0x04, "centred vertically (with single line)"},
    {0x08, "at the bottom (with single line)"}, {0x10, "words wrap at the rectangle's width"},
    {0x20, "single line"}, {0x40, "tabs expanded"}, {0x800, "no prefix: & is shown as it is"},
};
// Bits, so bold italic is 0x300 (768). Underline and strike-out are not in this set; they have
// fields of their own, m_bUnderline and m_bStrikeOut.
inline constexpr V kFontStyle[] = {{0x100, "bold"}, {0x200, "italic"}};
// The entries take their values from Action, while "the same as 8" and "the same as 10" are fixed
// text, as are the action numbers quoted at m_strTarget, m_strParameters and m_nAnimationID.
// Renumbering Action would leave all of these pointing at the wrong entries.
inline constexpr V kAction[] = {
    {Action::None, "nothing"},
    {Action::Previous, "previous screen: the one before this in m_listScreens, not the one shown before (click sound first)"},
    {Action::Next, "next screen: the one after this in m_listScreens"},
    {Action::RunProgram, "run the program m_strTarget with m_strParameters"},
    {Action::OpenPlayerFolder, "open the folder that holds the player (the disc) in a shell window"},
    {Action::OpenDocument, "open the document m_strTarget with its associated program"},
    {Action::GoTo, "go to the screen whose m_strName equals m_strTarget (case-sensitive)"},
    {Action::Quit, "quit the player"},
    {Action::OpenWithParameters, "open m_strTarget with its associated program, passing m_strParameters"},
    {Action::OpenWithParameters2, "the same as 8"},
    {Action::StartAnimation, "start the animation of the object whose m_nID is m_nAnimationID (no click sound)"},
    {Action::StartAnimation2, "the same as 10"},
};
// Only the special value is listed; the field that uses the list explains ordinary numbers through
// .otherValues. Its .min is -1 rather than 0 so that this value lies inside the stated range.
inline constexpr V kPopupDuration[] = {{-1, "until the mouse leaves the button"}};
// Shared by the fields that hold an object's number and by m_nZOrder, which holds a place in the
// list. Zero is a real place there, so "none" has to be -1. Each user says in .otherValues what
// any other number means.
inline constexpr V kNoObject[] = {{-1, "none"}};

// This is only the wording. The mark a visitor can test is .reserved, which has to be set beside
// it; m_nReserved90 shows the two are independent, with the flag set but a text of its own.
inline constexpr const char* kReserved = "Stored and kept; the player never uses it.";
inline constexpr const char* kBool = "0 = no, any other value = yes";

}  // namespace fieldinfo

// Header items after the signature and the version (systems .. the five values before the screen list).
template <class R, class V>
void VisitDocHeaderFields(R& d, V&& v) {
    using namespace fieldinfo;
    // The calls run in the order in which the items lie in the file, so moving, adding or dropping
    // one changes the stored layout and not just the documentation. The FieldInfo is a temporary
    // that ends with the call: a visitor that needs it later must copy it, not keep its address.
    // The designators must stay in the order in which FieldInfo declares its members, or the code
    // does not compile.
    v(FieldInfo{.name = "m_dwSystems",
                .description = "The Windows versions on which the project may run; on another listed version the "
                               "player shows a message and ends. Versions not listed (Vista and later) always run. 0 "
                               "refuses every listed version; 127 (0x7F) allows them all.",
                .bits = kSystems},
      d.m_dwSystems);
    // The number in a reserved field's name is its place among the stored items. After 5 come the
    // folder (6) and the icon (7), then 8, 9 and 10, the message (11) and 12 to 16. A mismatch in
    // such a count shows that a call was lost or added.
    v(FieldInfo{.name = "m_strReserved5", .description = kReserved, .reserved = true}, d.m_strReserved5);
    // The stored text has no effect on playing, but the item still takes its place in the file, so
    // it has to be visited like the rest.
    v(FieldInfo{.name = "m_strFolder",
                .description = "The folder as the authoring tool saved it; the player replaces it by the folder of the "
                               "opened file, so any value does."},
      d.m_strFolder);
    v(FieldInfo{.name = "m_strIconFile",
                .description = "Icon file of the screens' windows (an .ico), searched in the Pictures folder unless it "
                               "starts with a drive. Empty: the player's own icon."},
      d.m_strIconFile);
    v(FieldInfo{.name = "m_strReserved8", .description = kReserved, .reserved = true}, d.m_strReserved8);
    v(FieldInfo{.name = "m_strReserved9", .description = kReserved, .reserved = true}, d.m_strReserved9);
    v(FieldInfo{.name = "m_nReserved10", .description = kReserved, .reserved = true}, d.m_nReserved10);
    v(FieldInfo{.name = "m_strSystemMessage",
                .description = "The project's own message on a Windows version that m_dwSystems does not allow; empty: "
                               "the built-in message naming the running and the allowed systems."},
      d.m_strSystemMessage);
    v(FieldInfo{.name = "m_strReserved12_16", .description = kReserved, .reserved = true}, d.m_strReserved12_16);
    // One call covers the whole run of values 17 to 21, so a visitor must cope with a member that
    // stands for several stored items as well as with single ones.
    v(FieldInfo{.name = "m_nReserved17_21", .description = kReserved, .reserved = true}, d.m_nReserved17_21);
}

// The gradient's fields, the same on screens and objects but for the defaults the descriptions name.
template <class R, class V>
void VisitGradientFields(R& r, V&& v, bool screen) {
    using namespace fieldinfo;
    // The screen flag picks only this description. It changes neither the number nor the order of
    // the visited fields, so a wrong flag would give a misleading text but the same file layout.
    v(FieldInfo{.name = "m_crGradientFrom",
                .description = screen ? "Background colour 0x00BBGGRR, the gradient's inner colour. Equal to "
                                        "m_crGradientTo: the background is that plain colour."
                                      : "Fill colour 0x00BBGGRR, the gradient's inner colour (also the colour of a "
                                        "text object's letters). Equal to m_crGradientTo: a plain fill."},
      r.m_crGradientFrom);
    // Blue is in the high byte and red in the low one, the reverse of the usual web notation:
    // 0x000000FF (255) is pure red and 0x00FF0000 (16711680) is pure blue.
    v(FieldInfo{.name = "m_crGradientTo",
                .description = "The gradient's outer colour 0x00BBGGRR: the first band has it, the bands move "
                               "towards m_crGradientFrom from the outside in."},
      r.m_crGradientTo);
    v(FieldInfo{.name = "m_nGradientType",
                .description = "The gradient's shape.",
                .values = kGradientType,
                .otherValues = "bands, as 0"},
      r.m_nGradientType);
    // The two centre fields matter to type 1 and the angle to the banded type, yet all of them are
    // visited whatever the type, because the record has the same items in either case.
    v(FieldInfo{.name = "m_nGradientCenterX", .description = "The radial gradient's centre, across the width.", .unit = "%", .min = 0, .max = 100},
      r.m_nGradientCenterX);
    v(FieldInfo{.name = "m_nGradientCenterY", .description = "The radial gradient's centre, down the height.", .unit = "%", .min = 0, .max = 100},
      r.m_nGradientCenterY);
    v(FieldInfo{.name = "m_nGradientRange",
                .description = "How far the colours go: the colour change from band to band in percent (100: all the "
                               "way from m_crGradientTo to m_crGradientFrom).",
                .unit = "%", .min = 0, .max = 100},
      r.m_nGradientRange);
    v(FieldInfo{.name = "m_nGradientAngle", .description = "Direction of the bands, counter-clockwise (0: bands side by side from left to right, 90: from top to bottom).", .unit = "degrees", .min = -360, .max = 360},
      r.m_nGradientAngle);
    // The count includes the outermost band, which has the colour m_crGradientTo. That is why 1
    // leaves no room for a change of colour and gives the same plain result as 0.
    v(FieldInfo{.name = "m_nGradientSteps", .description = "Number of colour bands; 0 or 1 gives one plain colour.", .min = 0, .max = 256},
      r.m_nGradientSteps);
}

// The screen record before its object list.
template <class R, class V>
void VisitScreenFields(R& s, V&& v) {
    using namespace fieldinfo;
    // The template parameter V, the visitor's type, hides the alias fieldinfo::V that the
    // using-directive would otherwise make visible. Inside these functions V therefore never means
    // FieldValue.
    v(FieldInfo{.name = "m_strReserved1", .description = kReserved, .reserved = true}, s.m_strReserved1);
    // Only the differences count for the size: left 100 and right 740 give a client area 640
    // pixels wide. The frame and caption come on top of that.
    v(FieldInfo{.name = "m_rcWindow",
                .description = "The window: its width and height are the client area's size (unless the background "
                               "picture gives it, m_bSizeFromPicture). Where it opens is m_nPlacement's.",
                .unit = "pixels"},
      s.m_rcWindow);
    v(FieldInfo{.name = "m_strName",
                .description = "The screen's name: the window caption, and the name a go-to action (6) looks for, "
                               "letter case included."},
      s.m_strName);
    v(FieldInfo{.name = "m_nShape", .description = "The window's shape.", .values = kShape, .otherValues = "rectangular, as 0"}, s.m_nShape);
    // A caption chosen here is lost as soon as m_nShape is 1, so the two fields have to be read
    // together. The stored bits themselves are kept either way.
    v(FieldInfo{.name = "m_dwFrame",
                .description = "The window's frame, a bit set (0: no frame at all; 0x80000000 with nothing else: a "
                               "borderless pop-up window). A shaped screen drops the caption, frame and boxes.",
                .bits = kFrame},
      s.m_dwFrame);
    // With 1 the gradient fields below have no visible effect, since no colour is painted, but
    // they are still stored. Objects have a field of the same name with another meaning: there it
    // sets the size of a button or animated icon.
    v(FieldInfo{.name = "m_bSizeFromPicture",
                .description = "1: the background picture is the screen: the client area takes its size and no colour "
                               "is painted. 0: the colour or gradient is painted and m_rcWindow gives the size.",
                .min = 0, .max = 1},
      s.m_bSizeFromPicture);
    v(FieldInfo{.name = "m_strEnterSound",
                .description = "Sound played when the screen opens (WAV, MID, RMI, MP3), in the Sounds folder."},
      s.m_strEnterSound);
    v(FieldInfo{.name = "m_strExitSound", .description = "Sound played when the screen closes (WAV, MID, RMI, MP3), in the Sounds folder."},
      s.m_strExitSound);
    v(FieldInfo{.name = "m_strCursor", .description = "Mouse cursor over the screen (a .cur file), in the Cursors folder."}, s.m_strCursor);
    v(FieldInfo{.name = "m_bEnterSoundWait", .description = "1: the screen waits until the entry sound has ended.", .min = 0, .max = 1},
      s.m_bEnterSoundWait);
    v(FieldInfo{.name = "m_bExitSoundWait", .description = "1: the exit sound ends before the next screen opens.", .min = 0, .max = 1},
      s.m_bExitSoundWait);
    v(FieldInfo{.name = "m_nReserved12_17", .description = kReserved, .reserved = true}, s.m_nReserved12_17);
    v(FieldInfo{.name = "m_nReserved18", .description = kReserved, .reserved = true}, s.m_nReserved18);
    v(FieldInfo{.name = "m_strBackground",
                .description = "Background picture (BMP, DIB, JPG, JPEG, GIF, PNG, ICO, TIF, TIFF, TGA, PCX, WMF, EMF), "
                               "in the Pictures folder."},
      s.m_strBackground);
    // v is passed on as an lvalue, so the same visitor object carries on and any position or
    // output it keeps stays continuous. The eight gradient fields are items 20 to 27 of the screen
    // record, between the background picture (19) and the transition (28); that is why the next
    // reserved run begins at 29.
    VisitGradientFields(s, v, true);
    v(FieldInfo{.name = "m_nTransition", .description = "How the window opens.", .values = kTransition, .otherValues = "none, as 0"},
      s.m_nTransition);
    v(FieldInfo{.name = "m_nReserved29_36", .description = kReserved, .reserved = true}, s.m_nReserved29_36);
    v(FieldInfo{.name = "m_strReserved37_41", .description = kReserved, .reserved = true}, s.m_strReserved37_41);
    v(FieldInfo{.name = "m_bEnterSoundLoop", .description = "1: the entry sound repeats while the screen shows.", .min = 0, .max = 1},
      s.m_bEnterSoundLoop);
    // Value 2 depends on the screen shown before, and 0 does too except on the first screen. The
    // position a window gets can therefore differ with the route by which the user reached it.
    v(FieldInfo{.name = "m_nPlacement", .description = "Where the window opens.", .values = kPlacement,
                .otherValues = "as 0"},
      s.m_nPlacement);
    v(FieldInfo{.name = "m_nReserved44_46", .description = kReserved, .reserved = true}, s.m_nReserved44_46);
}

// The common object record up to the bounds; the point list follows without a tag.
template <class R, class V>
void VisitObjectHead(R& o, V&& v) {
    using namespace fieldinfo;
    // Every object record begins with this common part, whatever its class. Fields that mean
    // something only to buttons, texts or icons are visited for all objects, because the layout
    // does not depend on m_nKind or m_nType.
    v(FieldInfo{.name = "m_nReserved1", .description = kReserved, .reserved = true}, o.m_nReserved1);
    v(FieldInfo{.name = "m_bVisible", .description = "0: the object is not drawn (a pop-up starts hidden anyway).", .min = 0, .max = 1},
      o.m_bVisible);
    // Other records refer to this number and not to the object's place in the list, so reordering
    // objects keeps the links, while changing the number means changing each field that names it.
    v(FieldInfo{.name = "m_nID",
                .description = "The object's number, unique on its screen: pop-ups (m_nPopupID), animations "
                               "(m_nAnimationID) and path nodes (m_nObjectID) name objects by it.",
                .values = kNoObject, .otherValues = "the object's number"},
      o.m_nID);
    // Role and class are separate: m_nKind decides how the object takes part in the screen,
    // m_nType only records its class. A picture can, for instance, be an ordinary drawn object or
    // a pop-up.
    v(FieldInfo{.name = "m_nKind", .description = "The object's role on the screen.", .values = kKind,
                .otherValues = "no role, as 0"},
      o.m_nKind);
    v(FieldInfo{.name = "m_nType", .description = "The class code; the class sets it, leave it as it is.", .values = kType,
                .otherValues = "not tested"},
      o.m_nType);
    v(FieldInfo{.name = "m_nRegionMode", .description = "For a region object (kind 1): what its area does to the window's shape.",
                .values = kRegionMode, .otherValues = "cut out, as 0"},
      o.m_nRegionMode);
    // The scale is 0 to 255, not percent: 255 is opaque, 0 invisible and 128 about half. Fill,
    // picture and button text each have an opacity of their own, so fading a whole object can take
    // more than one field.
    v(FieldInfo{.name = "m_nGradientAlpha",
                .description = "Opacity of the fill of a drawn shape (kind 2 or 4) and of a text object's letters.",
                .unit = "opacity", .min = 0, .max = 255},
      o.m_nGradientAlpha);
    v(FieldInfo{.name = "m_nAlpha", .description = "Opacity of the picture (a button's normal state).", .unit = "opacity", .min = 0, .max = 255},
      o.m_nAlpha);
    v(FieldInfo{.name = "m_nTextAlpha", .description = "Opacity of a button's text.", .unit = "opacity", .min = 0, .max = 255},
      o.m_nTextAlpha);
    v(FieldInfo{.name = "m_nPenStyle", .description = "Line style of the border (always one pixel wide).", .values = kPenStyle},
      o.m_nPenStyle);
    v(FieldInfo{.name = "m_nPenWidth", .description = "Stored; the player draws every border one pixel wide.", .unit = "pixels"},
      o.m_nPenWidth);
    v(FieldInfo{.name = "m_crBorder", .description = "Border colour 0x00BBGGRR (a button's normal state; a path's line)."},
      o.m_crBorder);
    v(FieldInfo{.name = "m_bBorder", .description = "1: draw the border (a button's normal state).", .min = 0, .max = 1}, o.m_bBorder);
    // Here the gradient takes items 14 to 21, after the border flag (13) and before the picture
    // (22). The false selects the wording for a fill.
    VisitGradientFields(o, v, false);
    v(FieldInfo{.name = "m_strPicture",
                .description = "Picture file (a button's normal state; BMP, DIB, JPG, JPEG, GIF, PNG, ICO, TIF, TIFF, "
                               "TGA, PCX, WMF, EMF), in the Pictures folder."},
      o.m_strPicture);
    v(FieldInfo{.name = "m_strPicture2", .description = "A button's picture while highlighted, in the Pictures folder."}, o.m_strPicture2);
    v(FieldInfo{.name = "m_strPicture3", .description = "A button's picture while pressed, in the Pictures folder."}, o.m_strPicture3);
    v(FieldInfo{.name = "m_bSizeFromPicture",
                .description = "1: a button's or animated icon's size follows its (normal-state) picture; its second "
                               "point is moved.",
                .min = 0, .max = 1},
      o.m_bSizeFromPicture);
    // The key-colour fields of the normal state are not stored in the order used for the
    // highlighted and pressed states: here m_bKeyThenBlend comes before m_bKeyFromPicture, with
    // the colour and the corner size between them, while the other two states have
    // m_bKeyFromPicture first. One helper for all three states would break the layout.
    v(FieldInfo{.name = "m_bTransparent", .description = "1: pixels of the key colour m_crTransparent are not drawn (fill of a shape or text; picture of the normal state).", .min = 0, .max = 1},
      o.m_bTransparent);
    v(FieldInfo{.name = "m_bKeyThenBlend",
                .description = "With the key colour on: 1 = copy the picture without the key colour at full opacity, "
                               "then blend it all; 0 = blend only the pixels that are not the key colour.",
                .min = 0, .max = 1},
      o.m_bKeyThenBlend);
    v(FieldInfo{.name = "m_crTransparent", .description = "The key colour 0x00BBGGRR (normal state)."}, o.m_crTransparent);
    // It is the full width and height of the ellipse, not a radius: 20 rounds each corner with an
    // arc of radius 10.
    v(FieldInfo{.name = "m_nCornerSize", .description = "Width and height of the ellipse that rounds a rounded rectangle's corners.", .unit = "pixels", .min = 0, .max = 10000},
      o.m_nCornerSize);
    // When this is 1, the colour stored in m_crTransparent is not the one that counts, since the
    // key is read from the picture.
    v(FieldInfo{.name = "m_bKeyFromPicture", .description = "With the key colour on: take it from the picture's top-left pixel.", .min = 0, .max = 1},
      o.m_bKeyFromPicture);
    v(FieldInfo{.name = "m_blockReserved31", .description = kReserved, .reserved = true}, o.m_blockReserved31);
    // The same item holds either the words themselves or a file name, and only m_bTextFromFile,
    // the next item, tells which. Changing one without the other would show a file name as text or
    // look for a file named like the text.
    v(FieldInfo{.name = "m_strText",
                .description = "The text of a text object or button; with m_bTextFromFile, the name of a .txt file in the "
                               "Texts folder whose first 3999 characters are shown."},
      o.m_strText);
    v(FieldInfo{.name = "m_bTextFromFile", .description = "1: m_strText names a text file.", .min = 0, .max = 1}, o.m_bTextFromFile);
    v(FieldInfo{.name = "m_strFontName", .description = "Font face, e.g. \"Arial\"."}, o.m_strFontName);
    // The example is the usual conversion at 96 dots per inch: 11 * 96 / 72 = 14.67, rounded to 15
    // pixels.
    v(FieldInfo{.name = "m_nFontSize", .description = "Font size (11 points are 15 pixels).", .unit = "points", .min = 1, .max = 500},
      o.m_nFontSize);
    v(FieldInfo{.name = "m_nFontAngle", .description = "Angle of the text line, counter-clockwise.", .unit = "degrees", .min = -360, .max = 360},
      o.m_nFontAngle);
    v(FieldInfo{.name = "m_nTextFormat",
                .description = "How the text is laid out in its rectangle, a bit set (0: left, top, no wrapping; 17: "
                               "centred and wrapped; 37: centred on one line).",
                .bits = kTextFormat},
      o.m_nTextFormat);
    v(FieldInfo{.name = "m_dwFontStyle", .description = "Font style, a bit set; other bits are not read.", .bits = kFontStyle},
      o.m_dwFontStyle);
    v(FieldInfo{.name = "m_bTextTransparent", .description = "1: no background behind the text; 0: m_crTextBack behind it.", .min = 0, .max = 1},
      o.m_bTextTransparent);
    v(FieldInfo{.name = "m_bUnderline", .description = "1: underlined text.", .min = 0, .max = 1}, o.m_bUnderline);
    v(FieldInfo{.name = "m_bStrikeOut", .description = "1: struck-out text.", .min = 0, .max = 1}, o.m_bStrikeOut);
    // Changing this on a text object does not recolour its letters, because those use the fill;
    // only buttons and pop-ups take their text colour from here.
    v(FieldInfo{.name = "m_crText",
                .description = "A button's text colour 0x00BBGGRR (normal state; pop-ups too). A text object's letters "
                               "show its fill instead (m_crGradientFrom, m_nGradientAlpha)."},
      o.m_crText);
    v(FieldInfo{.name = "m_crText2", .description = "A button's text colour 0x00BBGGRR while highlighted."}, o.m_crText2);
    v(FieldInfo{.name = "m_crText3", .description = "A button's text colour 0x00BBGGRR while pressed."}, o.m_crText3);
    v(FieldInfo{.name = "m_crTextBack", .description = "Text background colour 0x00BBGGRR when m_bTextTransparent is 0."}, o.m_crTextBack);
    // The shift scales with the object: x = 10 moves the text 20 pixels in a rectangle 200 wide,
    // but 40 pixels in one 400 wide.
    v(FieldInfo{.name = "m_ptTextOffset", .description = "Shift of the text, in percent of its rectangle's width (x) and height (y).", .unit = "%"},
      o.m_ptTextOffset);
    v(FieldInfo{.name = "m_strHoverSound", .description = "A button's sound when highlighted (WAV, MID, RMI, MP3), in the Sounds folder."},
      o.m_strHoverSound);
    v(FieldInfo{.name = "m_strClickSound",
                .description = "A button's sound when clicked, before its action (WAV, MID, RMI, MP3), in the Sounds "
                               "folder."},
      o.m_strClickSound);
    v(FieldInfo{.name = "m_strCursor", .description = "A button's mouse cursor (a .cur file), in the Cursors folder."}, o.m_strCursor);
    // What this string means depends on m_nAction. For action 6 it must match a screen's m_strName
    // letter for letter, so renaming a screen means changing each go-to target that names it;
    // "Menu" does not find "menu".
    v(FieldInfo{.name = "m_strTarget",
                .description = "The action's target: a program or document (3, 5, 8, 9; a path on the disc, letter case "
                               "free as on any disc) or a screen's m_strName (6, letter case exact)."},
      o.m_strTarget);
    // The common record gives paths and animated icons an action too, so a finished run can, for
    // example, lead to the next screen without a click.
    v(FieldInfo{.name = "m_nAction", .description = "What the button does when clicked (a path or animated icon: when its run ends).",
                .values = kAction, .otherValues = "nothing"},
      o.m_nAction);
    v(FieldInfo{.name = "m_bHoverSoundWait", .description = "1: the hover sound plays to its end before anything else.", .min = 0, .max = 1},
      o.m_bHoverSoundWait);
    v(FieldInfo{.name = "m_bClickSoundWait", .description = "1: the action waits until the click sound has ended.", .min = 0, .max = 1},
      o.m_bClickSoundWait);
    // From here the highlighted state's items run up to m_nAlpha2, and the pressed state's follow
    // in the same order up to m_nAlpha3. The pictures and text colours of both states are not in
    // these groups; they lie further up beside those of the normal state.
    v(FieldInfo{.name = "m_bBorder2", .description = "1: a button draws its border while highlighted.", .min = 0, .max = 1}, o.m_bBorder2);
    v(FieldInfo{.name = "m_bTransparent2", .description = "1: the highlighted picture has a key colour.", .min = 0, .max = 1}, o.m_bTransparent2);
    v(FieldInfo{.name = "m_bKeyFromPicture2", .description = "1: the highlighted key colour is the picture's top-left pixel.", .min = 0, .max = 1},
      o.m_bKeyFromPicture2);
    v(FieldInfo{.name = "m_bKeyThenBlend2", .description = "As m_bKeyThenBlend, highlighted state.", .min = 0, .max = 1}, o.m_bKeyThenBlend2);
    v(FieldInfo{.name = "m_crTransparent2", .description = "The highlighted picture's key colour 0x00BBGGRR."}, o.m_crTransparent2);
    v(FieldInfo{.name = "m_crBorder2", .description = "A button's border colour 0x00BBGGRR while highlighted."}, o.m_crBorder2);
    v(FieldInfo{.name = "m_blockReserved60", .description = kReserved, .reserved = true}, o.m_blockReserved60);
    v(FieldInfo{.name = "m_nAlpha2", .description = "Opacity of the highlighted picture.", .unit = "opacity", .min = 0, .max = 255}, o.m_nAlpha2);
    v(FieldInfo{.name = "m_bBorder3", .description = "1: a button draws its border while pressed.", .min = 0, .max = 1}, o.m_bBorder3);
    v(FieldInfo{.name = "m_bTransparent3", .description = "1: the pressed picture has a key colour.", .min = 0, .max = 1}, o.m_bTransparent3);
    v(FieldInfo{.name = "m_bKeyFromPicture3", .description = "1: the pressed key colour is the picture's top-left pixel.", .min = 0, .max = 1},
      o.m_bKeyFromPicture3);
    v(FieldInfo{.name = "m_bKeyThenBlend3", .description = "As m_bKeyThenBlend, pressed state.", .min = 0, .max = 1}, o.m_bKeyThenBlend3);
    v(FieldInfo{.name = "m_crTransparent3", .description = "The pressed picture's key colour 0x00BBGGRR."}, o.m_crTransparent3);
    v(FieldInfo{.name = "m_crBorder3", .description = "A button's border colour 0x00BBGGRR while pressed."}, o.m_crBorder3);
    v(FieldInfo{.name = "m_blockReserved68", .description = kReserved, .reserved = true}, o.m_blockReserved68);
    v(FieldInfo{.name = "m_nAlpha3", .description = "Opacity of the pressed picture.", .unit = "opacity", .min = 0, .max = 255}, o.m_nAlpha3);
    // The link goes one way, from the button to the pop-up. The named object should have the
    // pop-up kind, which is what keeps it hidden until the button is hovered.
    v(FieldInfo{.name = "m_nPopupID", .description = "The m_nID of the object shown while this button is hovered.", .values = kNoObject,
                .otherValues = "that object's m_nID"},
      o.m_nPopupID);
    v(FieldInfo{.name = "m_nPopupDelay", .description = "Time before the pop-up shows (0: at once).", .unit = "s", .min = 0, .max = 3600},
      o.m_nPopupDelay);
    // In seconds, like the delay above, whereas the times of paths and animated icons are in
    // milliseconds. -1 is not a length of time but the special value in kPopupDuration, and 5
    // means five seconds.
    v(FieldInfo{.name = "m_nPopupDuration", .description = "Time the pop-up stays.", .unit = "s", .min = -1, .max = 3600,
                .values = kPopupDuration, .otherValues = "that many seconds"},
      o.m_nPopupDuration);
    // Moving left and top moves the whole object, because the points are offsets from that corner:
    // with left 100 and top 50, the point (10, 5) lies at (110, 55) in the window. This is item 73
    // and the last of the head; the point list that comes next is item 74 and is not visited here,
    // so the caller has to deal with it before going on to the tail.
    v(FieldInfo{.name = "m_rcBounds",
                .description = "Where the object is: m_pPoints are relative to its top-left corner (left, top). Most "
                               "classes compute right and bottom from the points.",
                .unit = "pixels"},
      o.m_rcBounds);
}

// The common object record after the point list, up to the values every version stores.
template <class R, class V>
void VisitObjectTail(R& o, V&& v) {
    using namespace fieldinfo;
    // The numbering goes on at 75 because the point list counts as one item. Visiting the tail
    // straight after the head, without the points between, would read or write the wrong bytes
    // from here on.
    v(FieldInfo{.name = "m_strReserved75", .description = kReserved, .reserved = true}, o.m_strReserved75);
    v(FieldInfo{.name = "m_strAniFile", .description = "An animated icon's animated-cursor file (.ani), in the Pictures folder."}, o.m_strAniFile);
    v(FieldInfo{.name = "m_strAniSound", .description = "An animated icon's sound for each run (WAV, MID, RMI, MP3), in the Sounds folder."},
      o.m_strAniSound);
    // It belongs to m_strTarget and m_nAction in the head, although the point list separates them
    // in the file.
    v(FieldInfo{.name = "m_strParameters", .description = "Command-line parameters of the actions 3, 8 and 9."}, o.m_strParameters);
    v(FieldInfo{.name = "m_strReserved79", .description = kReserved, .reserved = true}, o.m_strReserved79);
    // A run of ten values (80 to 89) handed over in one call. It ends the part of the common
    // record that does not depend on the version.
    v(FieldInfo{.name = "m_nReserved80_89", .description = kReserved, .reserved = true}, o.m_nReserved80_89);
}

// Stored only by files of version above 1.01.
template <class R, class V>
void VisitObjectVersion102(R& o, V&& v) {
    using namespace fieldinfo;
    // Nothing in this function tests the version; the caller has to. Calling it for a file of
    // version 1.01 or older would take the bytes of whatever comes next for these two values.
    v(FieldInfo{.name = "m_nReserved90", .description = "Stored (above version 1.01 only); the player never uses it.", .reserved = true},
      o.m_nReserved90);
    // Actions 10 and 11 find their target only through this number, and it is separate from
    // m_nPopupID, so one button can both show a pop-up and start an animation.
    v(FieldInfo{.name = "m_nAnimationID",
                .description = "The m_nID of the path or animated icon that the actions 10 and 11 start (above version "
                               "1.01 only).",
                .values = kNoObject, .otherValues = "that object's m_nID"},
      o.m_nAnimationID);
}

// Visits one node of a motion path; the caller repeats it for each element of the node array. Most
// fields describe the segment that begins at the node, so a path of n nodes has n - 1 segments and
// the last node's duration, rotation, carried object and sound have no segment to act on. Where
// the nodes lie is not among these fields.
template <class R, class V>
void VisitNodeFields(R& n, V&& v) {
    using namespace fieldinfo;
    // The two parts form a direction of length 1, since they give the change per pixel travelled.
    // y grows downwards, so (0.707, 0.707) heads down to the right at 45 degrees and (0, -1)
    // straight up.
    v(FieldInfo{.name = "m_dTangentX",
                .description = "Direction of the curve at this node, x part: change of x per pixel travelled (the end "
                               "nodes always, inner nodes when m_bSmooth is 0; 1, 0 heads right).",
                .unit = "pixels per pixel"},
      n.m_dTangentX);
    v(FieldInfo{.name = "m_dTangentY", .description = "Direction of the curve at this node, y part (0, 1 heads down).", .unit = "pixels per pixel"},
      n.m_dTangentY);
    // It matters only for inner nodes: the first and the last use their stored tangent even when
    // this is 1.
    v(FieldInfo{.name = "m_bSmooth", .description = "1: an inner node's direction is computed for a smooth curve; 0: its tangent is used.", .min = 0, .max = 1},
      n.m_bSmooth);
    // The time belongs to the segment, whatever its length, so moving nodes apart makes the object
    // faster. Three nodes with 500, 300 and 200 give a run of 800 ms, as the third has no next
    // node.
    v(FieldInfo{.name = "m_nDuration", .description = "Time to travel the segment from this node to the next.", .unit = "ms", .min = 0, .max = 3600000},
      n.m_nDuration);
    v(FieldInfo{.name = "m_bRotate", .description = "1: the carried object turns with the curve along this segment.", .min = 0, .max = 1},
      n.m_bRotate);
    // Set per segment, so one path can carry different objects one after another.
    v(FieldInfo{.name = "m_nObjectID",
                .description = "The m_nID of the picture or animated icon carried along the segment from this node.",
                .values = kNoObject, .otherValues = "that object's m_nID"},
      n.m_nObjectID);
    v(FieldInfo{.name = "m_strSound",
                .description = "Sound started when the carried object first moves on this segment (WAV, MID, RMI, MP3), "
                               "in the Sounds folder; the last node's is never played."},
      n.m_strSound);
    // For a picture of 64 by 48 pixels, (32, 24) keeps its centre on the curve, while (0, 0) makes
    // the top-left corner follow it. The point is measured on the unturned object, so it does not
    // change when m_bRotate is on.
    v(FieldInfo{.name = "m_ptAnchor",
                .description = "The point of the carried object, from its unturned top-left corner, that rides on the "
                               "curve (its centre: half its width and height).",
                .unit = "pixels"},
      n.m_ptAnchor);
    v(FieldInfo{.name = "m_bSoundLoop", .description = "1: the node's sound repeats.", .min = 0, .max = 1}, n.m_bSoundLoop);
    // The list order is the drawing order, so a higher place puts the object in front of more of
    // the others. -1 names no place; 0 would send the object behind everything.
    v(FieldInfo{.name = "m_nZOrder",
                .description = "Place in the screen's object list (0: drawn first, under everything) to which the "
                               "carried object moves when this segment starts.",
                .values = kNoObject, .otherValues = "that place"},
      n.m_nZOrder);
}

// The spline's settings after its node array (present at every version).
template <class R, class V>
void VisitSplineSettings(R& o, V&& v) {
    using namespace fieldinfo;
    // With 0 the path waits for a button whose action is 10 or 11 and whose m_nAnimationID is the
    // path's m_nID.
    v(FieldInfo{.name = "m_bAutoStart", .description = "1: the path runs when the screen opens.", .min = 0, .max = 1}, o.m_bAutoStart);
    v(FieldInfo{.name = "m_bLoop", .description = "1: the path runs again and again until the screen closes.", .min = 0, .max = 1}, o.m_bLoop);
    v(FieldInfo{.name = "m_bRestore", .description = "1: after a run the carried objects go back to their places.", .min = 0, .max = 1},
      o.m_bRestore);
    // The pause has a use only when the path runs more than once, and unlike m_nStartDelay it does
    // not come before the first run. With a delay of 1000 and a pause of 500, the first run begins
    // after one second and each repeat half a second after the run before it.
    v(FieldInfo{.name = "m_nLoopPause", .description = "Pause between two runs.", .unit = "ms", .min = 0, .max = 3600000}, o.m_nLoopPause);
    v(FieldInfo{.name = "m_nStartDelay", .description = "Wait before the first run.", .unit = "ms", .min = 0, .max = 3600000}, o.m_nStartDelay);
    // "Every sound" includes those the path did not start, such as a looping entry sound of the
    // screen.
    v(FieldInfo{.name = "m_bPurgeSound", .description = "1: every sound stops after each run.", .min = 0, .max = 1}, o.m_bPurgeSound);
    // It narrows m_bRestore: with 1, objects carried by later nodes stay where the run left them.
    v(FieldInfo{.name = "m_bCarriesAniIcon",
                .description = "1: restoring after a run puts back only the first node's object, an animated icon.",
                .min = 0, .max = 1},
      o.m_bCarriesAniIcon);
}

// The animated icon's settings after the common record (present at every version).
template <class R, class V>
void VisitAniIconSettings(R& o, V&& v) {
    using namespace fieldinfo;
    // Many names are the same as in the spline's settings, but the layout is not: the spline
    // stores m_bRestore between m_bLoop and m_nLoopPause, and the two records end with different
    // flags. The lists therefore cannot be merged, and a change to one does not carry over to the
    // other.
    v(FieldInfo{.name = "m_bAutoStart", .description = "1: the animation plays when the screen opens.", .min = 0, .max = 1}, o.m_bAutoStart);
    v(FieldInfo{.name = "m_bLoop", .description = "1: the animation repeats until the screen closes.", .min = 0, .max = 1}, o.m_bLoop);
    v(FieldInfo{.name = "m_nLoopPause", .description = "Pause between two runs.", .unit = "ms", .min = 0, .max = 3600000}, o.m_nLoopPause);
    v(FieldInfo{.name = "m_nStartDelay", .description = "Wait before the first run.", .unit = "ms", .min = 0, .max = 3600000}, o.m_nStartDelay);
    v(FieldInfo{.name = "m_bPurgeSound", .description = "1: every sound stops after each run.", .min = 0, .max = 1}, o.m_bPurgeSound);
    // It acts after the first run, so together with m_bLoop the icon is gone from view before any
    // repeat.
    v(FieldInfo{.name = "m_bHideAtEnd", .description = "1: the icon hides after its first run.", .min = 0, .max = 1}, o.m_bHideAtEnd);
}
