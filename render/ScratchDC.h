// Memory contexts lent for one drawing step. Making a memory context and deleting it again costs more than most
// of the copies made with it (10 to 20 us under Wine, against a few for a copy of a button), and a
// screen's first paint needs several per object; so contexts that served one step wait on a shelf for the
// next, on any thread. A lent context is in its first state (no bitmap but the stock one, the default colours,
// modes, font, pen and brush) and must be given back the same way: what a step selects or sets, it puts back,
// as the drawing code does with its scopes. One given back with a bitmap, font, brush or pen still selected is
// deleted, not shelved.
#pragma once
#include <windows.h>

// A memory context compatible with `like` for the scope. Contexts compatible with the display come from the
// shelf; one for another device (a printer) is made and deleted as before.
class CScratchDC {
public:
    explicit CScratchDC(HDC like);
    ~CScratchDC();
    CScratchDC(const CScratchDC&) = delete;
    CScratchDC& operator=(const CScratchDC&) = delete;

    HDC get() const { return m_dc; }
    explicit operator bool() const { return m_dc != nullptr; }

private:
    HDC m_dc = nullptr;
    bool m_shelved = false;  // from (and back to) the shelf
};

// 32-bit sections lent the same way, for images that live for one drawing step (a copy of the screen with
// letters or a figure cut out): one of w by h that served a step before, every pixel 0 as in a new one; null
// when none waits (the caller makes one). Given back unselected, with the size it was lent at; a shelf full
// of them deletes the oldest.
HBITMAP TakeScratchSection(int width, int height);
void GiveBackScratchSection(HBITMAP section, int width, int height);

// Deletes the shelved contexts and sections (at the program's end; the next step makes new ones).
void FreeScratchDCs();

// Tests: with `on` false every step makes a context and a section of its own and deletes them, as before the
// shelf; the shelved ones are deleted either way.
void UseScratchShelfForTest(bool on);
