// The pointer and keyboard focus of a screen window as a state machine without Win32: which button is
// highlighted, what a press, a release, a move or a key does to the buttons, and the About-box count and
// word. The window turns messages into calls here and answers the host's questions and commands; the
// logic is the same for any button type (the window's buttons, or plain stand-ins in tests).
#pragma once
#include <string>
#include <string_view>

namespace focus {

// Key codes the logic reacts to (the system's virtual-key numbers).
inline constexpr unsigned KEY_TAB = 0x09, KEY_ENTER = 0x0D, KEY_SPACE = 0x20;
inline constexpr unsigned KEY_LEFT = 0x25, KEY_UP = 0x26, KEY_RIGHT = 0x27, KEY_DOWN = 0x28;

// Button looks.
inline constexpr int STATE_NORMAL = 1, STATE_HIGHLIGHTED = 2, STATE_PRESSED = 3;

// The word that opens the About box when typed (in any letter case) after more than three presses: a
// setting of the build (AUTORUN_ACCESS_WORD), upper case.
std::string_view AccessWord();

bool IsNavigationKey(unsigned key);
// `typed` (one character per key code) is the access word, ignoring letter case.
bool IsAccessWord(std::string_view typed);

struct Point {
    int x = 0, y = 0;
};

// What the focus logic needs from its window. Points are client coordinates.
template <class Button>
class Host {
public:
    virtual ~Host() = default;
    // The topmost button under the point (last drawn first, hidden ones count), or null.
    virtual Button* ButtonAt(Point pt) = 0;
    virtual Button* FirstButton() = 0;
    virtual Button* NextButton(Button* b) = 0;
    virtual Button* PrevButton(Button* b) = 0;
    virtual int StateOf(Button* b) = 0;
    virtual void SetState(Button* b, int state) = 0;
    virtual void Repaint() = 0;
    virtual void RunButtonAction(Button* b) = 0;
    // Plays b's hover sound when it has one.
    virtual void PlayHoverSound(Button* b) = 0;
    // The pop-up timers: hide a pop-up shown for a button other than b; stop waiting for a pop-up; start
    // waiting for b's pop-up (or show it at once when it has no delay).
    virtual void HidePopupOfOther(Button* b) = 0;
    virtual void KillHoverTimer() = 0;
    virtual void ArmHoverTimer(Button* b) = 0;
    // The system's full-window-drag setting.
    virtual bool DragFullWindows() = 0;
    virtual void SetDragFullWindows(bool on) = 0;
    // Runs the About box modally.
    virtual void ShowAbout() = 0;
};

// Answers of the handlers: whether the message still gets the system's default handling.
enum class Then { Default, Done };

template <class Button>
class Focus {
public:
    explicit Focus(Host<Button>& host) : m_host(host) {}

    // Set-up of a screen: nothing highlighted; a screen that is not shaped starts with a client press so
    // that frame clicks do not drive the buttons through the non-client handlers.
    void Reset(bool shaped) {
        m_pressed = false;
        m_focus = nullptr;
        m_clientPress = !shaped;
    }

    Button* FocusButton() const { return m_focus; }
    void ForgetFocusButton() { m_focus = nullptr; }
    bool Pressed() const { return m_pressed; }
    bool ClientPress() const { return m_clientPress; }
    bool DefaultMouse() const { return m_defaultMouse; }
    const std::string& Typed() const { return m_typed; }
    int Clicks() const { return m_clicks; }

    // Moves the highlight to b (null: the highlighted button returns to normal but stays the focus).
    void SetFocusButton(Button* b) {
        m_host.HidePopupOfOther(b);
        if (b && b == m_focus && m_host.StateOf(b) != STATE_NORMAL) return;
        m_host.KillHoverTimer();
        if (!b) {
            if (m_focus) m_host.SetState(m_focus, STATE_NORMAL);
            return;
        }
        m_host.ArmHoverTimer(b);
        if (m_focus) m_host.SetState(m_focus, STATE_NORMAL);
        m_host.SetState(b, STATE_HIGHLIGHTED);
        m_host.PlayHoverSound(b);
        m_focus = b;
    }

    // A pointer move; `nonClient` for the non-client form (point already converted to the client).
    Then Move(Point pt, bool nonClient) {
        if (nonClient && m_clientPress) return Then::Done;
        if (!m_pressed) {
            if (Button* b = m_host.ButtonAt(pt)) {
                SetFocusButton(b);
                return Then::Done;
            }
            return m_defaultMouse ? Then::Default : Then::Done;
        }
        if (m_focus) {
            m_host.SetState(m_focus, m_host.ButtonAt(pt) == m_focus ? STATE_PRESSED : STATE_HIGHLIGHTED);
            m_host.Repaint();
        }
        return Then::Done;
    }

    // A left-button press. `shaped`: the screen answers caption everywhere, so the client form only
    // starts the system's move.
    Then Press(Point pt, bool nonClient, bool shaped) {
        m_dragFullWindows = m_host.DragFullWindows() ? DragSetting::On : DragSetting::Off;
        if (m_dragFullWindows == DragSetting::Off) m_host.SetDragFullWindows(true);
        m_typed.clear();
        ++m_clicks;
        if (nonClient) {
            Button* b = m_clientPress ? nullptr : m_host.ButtonAt(pt);
            if (b) {
                m_defaultMouse = false;
                m_host.SetState(b, STATE_PRESSED);
                m_host.Repaint();
                m_pressed = true;
                m_host.RunButtonAction(b);
                m_host.SetState(b, STATE_NORMAL);
                m_host.Repaint();
                Release(pt);
                return Then::Done;
            }
            m_clientPress = false;
            m_defaultMouse = true;
            return Then::Default;
        }
        m_clientPress = true;
        if (shaped) return Then::Default;
        if (Button* b = m_host.ButtonAt(pt)) {
            m_defaultMouse = false;
            m_host.SetState(b, STATE_PRESSED);
            m_host.Repaint();
            m_host.RunButtonAction(b);
            m_host.SetState(b, STATE_NORMAL);
            m_host.Repaint();
            m_pressed = true;
            m_clientPress = false;
            Release(pt);
            m_clientPress = true;
            return Then::Done;
        }
        m_defaultMouse = true;
        return Then::Default;
    }

    // The release step (the non-client button-up, and the end of a button press). The drag setting is put
    // back once per press of this window: a button-up whose press another window took (the screen before,
    // whose button led here) leaves the user's setting alone.
    void Release(Point pt) {
        if (m_dragFullWindows == DragSetting::Off) m_host.SetDragFullWindows(false);
        m_dragFullWindows = DragSetting::Unknown;
        if (m_defaultMouse || m_clientPress) return;
        Button* b = m_host.ButtonAt(pt);
        if (b && m_focus) {
            if (b == m_focus) {
                m_host.SetState(b, STATE_HIGHLIGHTED);
            } else {
                m_host.SetState(m_focus, STATE_NORMAL);
                m_host.SetState(b, STATE_HIGHLIGHTED);
            }
        } else if (m_focus) {
            m_host.SetState(m_focus, STATE_HIGHLIGHTED);
        }
        m_host.Repaint();
        m_pressed = false;
    }

    void DoubleClick() {
        m_clicks = 0;
        m_typed.clear();
    }

    // A key-down; `shift` is the Shift key's state.
    Then KeyDown(unsigned key, bool shift) {
        m_typed.push_back(char(key & 0xFF));
        if (m_clicks > 3 && IsAccessWord(m_typed)) {
            m_host.ShowAbout();
            m_clicks = 0;
            m_typed.clear();
            return Then::Default;
        }
        if (!m_focus && IsNavigationKey(key)) {
            if (Button* first = m_host.FirstButton()) SetFocusButton(first);
        }
        if (m_focus) return ApplyKey(key, shift) ? Then::Done : Then::Default;
        return key == KEY_ENTER ? Then::Done : Then::Default;
    }

    // A message seen before dispatch while a modal loop runs; true when handled (not dispatched).
    bool PreTranslate(bool keyDown, unsigned wordParam, bool shift) {
        if (!m_focus && IsNavigationKey(wordParam)) {
            if (Button* first = m_host.FirstButton()) {
                SetFocusButton(first);
                return false;
            }
        }
        if (m_focus) {
            if (keyDown) return ApplyKey(wordParam, shift);
            return false;
        }
        return wordParam == KEY_ENTER;
    }

private:
    // Navigation and pressing on the highlighted button; true for Enter and Space (no default handling).
    bool ApplyKey(unsigned key, bool shift) {
        Button* b = m_focus;
        if (key == KEY_DOWN || key == KEY_RIGHT || (key == KEY_TAB && !shift)) {
            if (Button* next = m_host.NextButton(b)) SetFocusButton(next);
        } else if (key == KEY_UP || key == KEY_LEFT || (key == KEY_TAB && shift)) {
            if (Button* prev = m_host.PrevButton(b)) SetFocusButton(prev);
        } else if (key == KEY_ENTER || key == KEY_SPACE) {
            m_host.SetState(b, STATE_PRESSED);
            m_host.Repaint();
            m_host.RunButtonAction(b);
            m_host.SetState(b, STATE_NORMAL);
            m_host.Repaint();
            return true;
        }
        return false;
    }

    Host<Button>& m_host;
    Button* m_focus = nullptr;
    bool m_pressed = false;
    bool m_defaultMouse = false;
    bool m_clientPress = false;
    // The system's full-window-drag setting as the last press found it; Unknown before any press of this
    // window and once the release has put it back.
    enum class DragSetting { Unknown, Off, On };
    DragSetting m_dragFullWindows = DragSetting::Unknown;
    std::string m_typed;
    int m_clicks = 0;
};

}  // namespace focus
