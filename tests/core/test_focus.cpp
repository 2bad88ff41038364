// The screen window's focus logic, driven through a host that records what the window would do.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/Focus.h"

using namespace focus;

namespace {

// The id doubles as the index in the host's list, and the tests read the state straight from here.
struct Btn {
    int id;
    int state = STATE_NORMAL;
};

// Buttons 0..n-1 in list order; a point's x names the button under it (negative: none).
class FakeHost : public Host<Btn> {
public:
    // The list is filled here and never grows afterwards, so the Btn pointers that the host hands
    // to Focus stay valid for its whole life. A push_back after construction could move the
    // buttons and leave Focus with a dangling pointer.
    explicit FakeHost(int n) {
        for (int i = 0; i < n; ++i) buttons.push_back(Btn{i});
    }
    // The y coordinate is ignored, and an x at or beyond the list's size is a miss just like a
    // negative one.
    Btn* ButtonAt(Point pt) override { return pt.x >= 0 && pt.x < int(buttons.size()) ? &buttons[size_t(pt.x)] : nullptr; }
    Btn* FirstButton() override { return buttons.empty() ? nullptr : &buttons[0]; }
    Btn* NextButton(Btn* b) override { return &buttons[size_t(b->id + 1) % buttons.size()]; }
    // The size is added before the subtraction so that the index cannot go below zero: from button
    // 0 of 3, (0 + 3 - 1) % 3 = 2, the last button.
    Btn* PrevButton(Btn* b) override { return &buttons[size_t(b->id + int(buttons.size()) - 1) % buttons.size()]; }
    int StateOf(Btn* b) override { return b->state; }
    void SetState(Btn* b, int state) override {
        // Only real changes are logged, so setting a state twice leaves one entry. The expected
        // strings in the tests depend on this.
        if (b->state != state) log += "s" + std::to_string(b->id) + "=" + std::to_string(state) + " ";
        b->state = state;
    }
    void Repaint() override {}
    void RunButtonAction(Btn* b) override {
        // The state after the '@' is the one held when the action starts, which lets a test prove
        // that the button already looked pressed by then.
        log += "run" + std::to_string(b->id) + "@" + std::to_string(b->state) + " ";
    }
    void PlayHoverSound(Btn* b) override { log += "hover" + std::to_string(b->id) + " "; }
    void HidePopupOfOther(Btn*) override {}
    void KillHoverTimer() override {}
    // Kept apart from the log, so the exact log strings need not mention the timer.
    void ArmHoverTimer(Btn* b) override { armed.push_back(b->id); }
    bool DragFullWindows() override { return drag; }
    // Logs even when the value stays the same, unlike SetState. An empty log therefore proves that
    // Focus made no call at all.
    void SetDragFullWindows(bool on) override {
        drag = on;
        log += on ? "drag+ " : "drag- ";
    }
    void ShowAbout() override { ++abouts; }

    std::vector<Btn> buttons;
    std::string log;
    std::vector<int> armed;
    bool drag = false;
    int abouts = 0;
};

int FocusId(const Focus<Btn>& f) { return f.FocusButton() ? f.FocusButton()->id : -1; }

struct KeyCase {
    // Becomes part of the test's name through the generator below, so it must be unique in the
    // table and hold only letters, digits or underscores.
    const char* name;
    int buttons;
    std::vector<std::pair<unsigned, bool>> keys;  // key, shift
    int focus;                                    // expected highlighted button, -1 none
    // One digit per sound, because the test reads a single character after each "hover". Button
    // ids in this table must stay below 10.
    const char* hovers;                           // hover sounds in order
};

class KeyTable : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyTable, MovesTheHighlightInListOrder) {
    const KeyCase& c = GetParam();
    FakeHost host(c.buttons);
    Focus<Btn> f(host);
    f.Reset(false);
    for (auto [key, shift] : c.keys) f.KeyDown(key, shift);
    EXPECT_EQ(FocusId(f), c.focus);
    std::string hovers;
    // The bound leaves room for the digit after "hover". It is written as an addition because
    // size() - 5 would wrap to a huge unsigned number on a short or empty log.
    for (size_t i = 0; i + 5 < host.log.size(); ++i)
        if (host.log.compare(i, 5, "hover") == 0) hovers += host.log[i + 5];
    EXPECT_EQ(hovers, c.hovers);
    // With an expected focus of -1 no id matches, so all the buttons must be normal.
    for (const Btn& b : host.buttons) EXPECT_EQ(b.state, b.id == c.focus ? STATE_HIGHLIGHTED : STATE_NORMAL) << b.id;
}

// In TabWrapsToFirst, Down highlights 0 and moves to 1, the first Tab moves to 2 and the second
// wraps to 0, which gives the sounds "0120". With a single button the next one is the button
// itself, so no second sound follows.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyTable,
    testing::Values(
        // The first key highlights the first button, then applies to it.
        KeyCase{"DownFirst", 3, {{KEY_DOWN, false}}, 1, "01"},
        KeyCase{"RightFirst", 3, {{KEY_RIGHT, false}}, 1, "01"},
        KeyCase{"TabFirst", 3, {{KEY_TAB, false}}, 1, "01"},
        KeyCase{"UpFirst", 3, {{KEY_UP, false}}, 2, "02"},
        KeyCase{"LeftFirst", 3, {{KEY_LEFT, false}}, 2, "02"},
        KeyCase{"SingleButtonStays", 1, {{KEY_DOWN, false}, {KEY_TAB, false}, {KEY_UP, false}}, 0, "0"},
        KeyCase{"TabWrapsToFirst", 3, {{KEY_DOWN, false}, {KEY_TAB, false}, {KEY_TAB, false}}, 0, "0120"},
        KeyCase{"ShiftTabWrapsToLast", 3, {{KEY_DOWN, false}, {KEY_TAB, true}, {KEY_TAB, true}}, 2, "0102"},
        KeyCase{"OtherKeyHighlightsNothing", 3, {{'A', false}, {KEY_ENTER, false}}, -1, ""},
        KeyCase{"NoButtons", 0, {{KEY_DOWN, false}, {KEY_ENTER, false}}, -1, ""}),
    [](const testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

TEST(Focus, EnterAndSpacePressTheHighlightedButtonAndLeaveItNormal) {
    for (unsigned key : {KEY_ENTER, KEY_SPACE}) {
        FakeHost host(2);
        Focus<Btn> f(host);
        f.KeyDown(KEY_DOWN, false);  // highlights 0 then 1
        // Drops the entries of the Down key, so the comparison below covers the press alone.
        host.log.clear();
        EXPECT_EQ(f.KeyDown(key, false), Then::Done);
        // The full string fixes the order: pressed (3), the action, then normal (1). A mouse press
        // differs, as it ends with the button highlighted (2).
        EXPECT_EQ(host.log, "s1=3 run1@3 s1=1 ");
    }
}

TEST(Focus, EnterWithoutButtonsIsSwallowedOtherKeysAreNot) {
    FakeHost host(0);
    Focus<Btn> f(host);
    EXPECT_EQ(f.KeyDown(KEY_ENTER, false), Then::Done);
    EXPECT_EQ(f.KeyDown(KEY_SPACE, false), Then::Default);
    EXPECT_EQ(f.KeyDown(KEY_DOWN, false), Then::Default);
}

// The build's access word, its first half in lower case when asked.
std::string Word(bool lowerFirstHalf = false) {
    // This function has to stay above the test class named AccessWord, which hides the function of
    // that name from there on. The copy is needed because letters are changed in place.
    std::string w(AccessWord());
    // The flag sits in the loop condition, so without it the loop ends at once and the word stays
    // as built.
    for (size_t i = 0; lowerFirstHalf && i < w.size() / 2; ++i)
        if (w[i] >= 'A' && w[i] <= 'Z') w[i] = char(w[i] - 'A' + 'a');
    return w;
}

struct WordCase {
    const char* name;
    int clicks;
    bool doubleClickAfter;  // a double click after the presses
    const char* before;     // keys typed before the word
    bool lower;
    int abouts;
};

class AccessWord : public testing::TestWithParam<WordCase> {};

TEST_P(AccessWord, OpensTheAboutBoxOnlyAfterMoreThanThreePresses) {
    const WordCase& c = GetParam();
    FakeHost host(0);
    Focus<Btn> f(host);
    // An x of -1 misses every button, so these presses only add to the count.
    for (int i = 0; i < c.clicks; ++i) f.Press(Point{-1, 0}, false, false);
    if (c.doubleClickAfter) f.DoubleClick();
    for (char ch : std::string(c.before) + Word(c.lower)) f.KeyDown(unsigned(ch), false);
    EXPECT_EQ(host.abouts, c.abouts);
    // Opening the box must clear both the press count and the typed text, or leftovers would count
    // towards the next opening.
    if (c.abouts) {
        EXPECT_EQ(f.Clicks(), 0);
        EXPECT_EQ(f.Typed(), "");
    }
}

// Three and four presses pin the threshold from both sides. OtherKeyFirst has enough presses but
// one key ahead of the word, and that alone keeps the box shut.
INSTANTIATE_TEST_SUITE_P(
    Word, AccessWord,
    testing::Values(WordCase{"ThreePresses", 3, false, "", false, 0},
                    WordCase{"FourPresses", 4, false, "", false, 1},
                    WordCase{"AnyLetterCase", 5, false, "", true, 1},
                    WordCase{"OtherKeyFirst", 4, false, "\x25", false, 0},
                    WordCase{"DoubleClickResets", 4, true, "", false, 0}),
    [](const testing::TestParamInfo<WordCase>& info) { return info.param.name; });

TEST(Focus, APressEmptiesTheWordTypedSoFar) {
    FakeHost host(0);
    Focus<Btn> f(host);
    for (int i = 0; i < 3; ++i) f.Press(Point{-1, 0}, false, false);
    const std::string word = Word();
    // The split needs a word longer than four characters: substr(4) throws on a shorter one, and
    // on one of exactly four the second part would be empty.
    for (char ch : word.substr(0, 4)) f.KeyDown(unsigned(ch), false);
    f.Press(Point{-1, 0}, false, false);  // the fourth press
    for (char ch : word.substr(4)) f.KeyDown(unsigned(ch), false);
    EXPECT_EQ(host.abouts, 0);
    // The second half is still held from before, so the whole word now follows other letters and
    // does not match. The press after this loop empties the text, and the same word then opens the
    // box.
    for (char ch : word) f.KeyDown(unsigned(ch), false);
    EXPECT_EQ(host.abouts, 0) << "the word must start right after the press";
    f.Press(Point{-1, 0}, false, false);
    for (char ch : word) f.KeyDown(unsigned(ch), false);
    EXPECT_EQ(host.abouts, 1);
}

TEST(Focus, APressRunsTheActionOnThePressAndTheReleaseDoesNotCancelIt) {
    // Client form on a screen that is not shaped, then the non-client form on a shaped one.
    for (bool nonClient : {false, true}) {
        FakeHost host(2);
        Focus<Btn> f(host);
        f.Reset(nonClient);
        f.Move(Point{1, 0}, nonClient);
        host.log.clear();
        EXPECT_EQ(f.Press(Point{1, 0}, nonClient, nonClient), Then::Done);
        // The drag setting is back off before the button is highlighted again, and the action
        // falls between the two drag entries. The press has thus run its full course before Press
        // returns.
        EXPECT_EQ(host.log, "drag+ s1=3 run1@3 s1=1 drag- s1=2 ") << nonClient;
        EXPECT_FALSE(f.Pressed());
        // Releasing elsewhere afterwards changes nothing.
        host.log.clear();
        f.Release(Point{0, 0});
        EXPECT_EQ(host.log.find("run"), std::string::npos);
    }
}

TEST(Focus, ThePressedButtonLooksPressedOnlyWhileThePointerIsOnIt) {
    // Moves that arrive while the action runs (a synchronous sound, a modal loop).
    class Inner : public FakeHost {
    public:
        Inner() : FakeHost(2) {}
        // Set after construction, because the Focus object needs its host first. It must be set
        // before any press, since the action uses it unchecked.
        Focus<Btn>* f = nullptr;
        void RunButtonAction(Btn* b) override {
            // Traced in the log: leaving the button gives s0=2, the move onto button 1 adds
            // nothing, and the return gives s0=3. The override writes no "run" entry, so the s0=1
            // that follows marks the end of the action.
            f->Move(Point{-1, 0}, true);
            f->Move(Point{1, 0}, true);
            f->Move(Point{b->id, 0}, true);
        }
    } inner;
    Focus<Btn> g(inner);
    inner.f = &g;
    g.Reset(true);
    g.Move(Point{0, 0}, true);
    inner.log.clear();
    g.Press(Point{0, 0}, true, true);
    EXPECT_EQ(inner.log, "drag+ s0=3 s0=2 s0=3 s0=1 drag- s0=2 ");
    EXPECT_EQ(FocusId(g), 0) << "moves during the press do not move the highlight";
}

TEST(Focus, FullWindowDragIsSwitchedOnForAPressAndBackAtTheRelease) {
    struct Case {
        bool before;
        const char* log;
    };
    // When the setting is already on, the log must stay empty: Focus neither switches it on again
    // nor touches it at the release.
    for (Case c : {Case{false, "drag+ drag- "}, Case{true, ""}}) {
        FakeHost host(1);
        host.drag = c.before;
        Focus<Btn> f(host);
        f.Reset(true);
        EXPECT_EQ(f.Press(Point{-1, 0}, true, true), Then::Default);  // the system moves the window
        EXPECT_TRUE(host.drag);
        f.Release(Point{-1, 0});
        EXPECT_EQ(host.drag, c.before);
        EXPECT_EQ(host.log, c.log);
    }
}

// A button-up whose press the window before took (its button led to this screen) arrives here as a release
// with no press: the user's setting stays as it is, on or off. A second release of one press changes
// nothing either.
TEST(Focus, AReleaseWithoutAPressOfThisWindowLeavesTheDragSettingAlone) {
    for (const bool setting : {true, false}) {
        FakeHost host(1);
        host.drag = setting;
        Focus<Btn> f(host);
        f.Reset(true);
        f.Release(Point{0, 0});
        EXPECT_EQ(host.drag, setting);
        // Searches for "drag" instead of expecting an empty log, as the release lands on a button
        // and other entries are not this test's concern.
        EXPECT_EQ(host.log.find("drag"), std::string::npos) << host.log;

        host.log.clear();
        f.Press(Point{-1, 0}, true, true);
        f.Release(Point{-1, 0});
        // If this second release acted again, the log for a setting that was off would show
        // another "drag- ".
        f.Release(Point{-1, 0});
        EXPECT_EQ(host.drag, setting);
        EXPECT_EQ(host.log, setting ? "" : "drag+ drag- ");
    }
}

TEST(Focus, NonClientPressesWaitForTheFirstOneThatMissesAButtonOnPlainScreens) {
    FakeHost host(1);
    Focus<Btn> f(host);
    f.Reset(false);  // a frame click must not press the button under it
    EXPECT_EQ(f.Move(Point{0, 0}, true), Then::Done);
    EXPECT_EQ(FocusId(f), -1);
    // The press lands on button 0 by position but counts as a miss, since non-client input does
    // not reach buttons yet. That miss is what lets the identical press below run the action.
    EXPECT_EQ(f.Press(Point{0, 0}, true, false), Then::Default);
    EXPECT_EQ(host.log.find("run"), std::string::npos);
    EXPECT_FALSE(f.ClientPress());
    f.Press(Point{0, 0}, true, false);
    EXPECT_NE(host.log.find("run0"), std::string::npos);
}

TEST(Focus, AClientPressOnAShapedScreenOnlyStartsTheSystemMove) {
    FakeHost host(1);
    Focus<Btn> f(host);
    f.Reset(true);
    EXPECT_EQ(f.Press(Point{0, 0}, false, true), Then::Default);
    EXPECT_EQ(host.log.find("run"), std::string::npos);
    EXPECT_TRUE(f.ClientPress());
}

TEST(Focus, MovesHighlightTheButtonUnderThePointerAndEmptySpaceKeepsIt) {
    FakeHost host(2);
    Focus<Btn> f(host);
    f.Reset(false);
    f.Move(Point{0, 0}, false);
    f.Move(Point{1, 0}, false);
    // The old button returns to normal before the new one is highlighted, so two buttons are never
    // highlighted at once.
    EXPECT_EQ(host.log, "s0=2 hover0 s0=1 s1=2 hover1 ");
    EXPECT_EQ(f.Move(Point{-1, 0}, false), Then::Done);  // no press yet: no default handling
    f.Move(Point{1, 0}, false);                          // the same button again: nothing
    EXPECT_EQ(FocusId(f), 1);
    // One entry per newly highlighted button; the repeated move onto button 1 did not arm the
    // timer again. The outer parentheses keep the macro from splitting its arguments at the comma
    // in the braces.
    EXPECT_EQ(host.armed, (std::vector<int>{0, 1}));
    // After a press that missed every button, moves over empty space get the default handling.
    f.Press(Point{-1, 0}, false, false);
    EXPECT_EQ(f.Move(Point{-1, 0}, false), Then::Default);
}

TEST(Focus, ANullFocusReturnsTheButtonToNormalButKeepsIt) {
    FakeHost host(2);
    Focus<Btn> f(host);
    f.Move(Point{0, 0}, false);
    f.SetFocusButton(nullptr);
    EXPECT_EQ(host.buttons[0].state, STATE_NORMAL);
    EXPECT_EQ(FocusId(f), 0);
    // The kept button is highlighted again by the next move onto it, with its sound.
    host.log.clear();
    // Focus still holds button 0, so comparing the button alone would treat this move as a repeat
    // and leave it normal. Its state has to count as well.
    f.Move(Point{0, 0}, false);
    EXPECT_EQ(host.log, "s0=2 hover0 ");
}

TEST(Focus, PreTranslateHighlightsTheFirstButtonWithoutApplyingTheKeyTwice) {
    FakeHost host(3);
    Focus<Btn> f(host);
    // The first key stops at button 0 here, whereas the same key given to KeyDown goes on to
    // button 1. The second call finds a highlight and moves it.
    EXPECT_FALSE(f.PreTranslate(true, KEY_DOWN, false));
    EXPECT_EQ(FocusId(f), 0);
    EXPECT_FALSE(f.PreTranslate(true, KEY_DOWN, false));
    EXPECT_EQ(FocusId(f), 1);
    EXPECT_FALSE(f.PreTranslate(false, KEY_DOWN, false)) << "only key-downs move an existing highlight";
    EXPECT_EQ(FocusId(f), 1);
    host.log.clear();
    EXPECT_TRUE(f.PreTranslate(true, KEY_SPACE, false));
    EXPECT_EQ(host.log, "s1=3 run1@3 s1=1 ");

    FakeHost none(0);
    Focus<Btn> g(none);
    // Enter is taken even without buttons and even when the message is not a key-down, while an
    // arrow key with nothing to highlight is passed on.
    EXPECT_TRUE(g.PreTranslate(false, KEY_ENTER, false));
    EXPECT_FALSE(g.PreTranslate(true, KEY_DOWN, false));
}

}  // namespace
