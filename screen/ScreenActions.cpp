/*
 * Turns the action stored in an object into one outcome. The needed fields are copied first, the
 * click sound is started if the code has one, and a single switch on the code's effect then
 * launches something, starts an animation, or hands a screen change or a quit to the callbacks in
 * `ends`. Those callbacks may end the window, so nothing after the switch touches the object.
 */
#include "screen/ScreenActions.h"

#include "actions/ActionText.h"
#include "actions/Launch.h"
#include "actions/Sound.h"
#include "animation/LiveScreen.h"
#include "objects/AutorunDoc.h"
#include "objects/GraphicObject.h"

void RunObjectAction(const CGraphicObject& object, HWND wnd, CSoundPlayer& sounds, CLiveScreen& live,
                     const CAutorunDoc* doc, int screenIndex, const ActionEnds& ends) {
    // Copies: the effect may end this window.
    const int code = object.m_nAction;
    const std::string sound = object.m_strClickSound, target = object.m_strTarget,
                      parameters = object.m_strParameters;
    const BOOL wait = object.m_bClickSoundWait;
    const int animationId = object.m_nAnimationID;

    if (actions::PlaysClickSound(code) && !sound.empty()) sounds.Play(sound, wait, FALSE);

    switch (actions::EffectOf(code)) {
        case actions::Effect::PreviousScreen:
            // On screen 0 this asks for index -1; `goToScreen` does nothing for an index that has
            // no screen, so the ends of the project need no test here.
            ends.goToScreen(screenIndex - 1);
            break;
        case actions::Effect::NextScreen:
            ends.goToScreen(screenIndex + 1);
            break;
        case actions::Effect::NamedScreen:
            // Without a document the index is -1 as well, so the window stays on its screen.
            ends.goToScreen(doc ? doc->FindScreenByName(target) : -1);
            break;
        case actions::Effect::RunProgram:
            RunProgram(target, parameters);
            break;
        case actions::Effect::OpenFolder:
            OpenPlayerFolder(wnd);
            break;
        case actions::Effect::OpenDocument:
            OpenDocument(wnd, target, actions::PassesParameters(code) ? parameters : std::string());
            break;
        case actions::Effect::Quit:
            ends.quit();
            break;
        case actions::Effect::StartAnimation: {
            if (animationId == -1) break;
            CGraphicObject* animated = live.FindObject(animationId);
            // An animation does not run twice at the same time.
            if (animated && !live.IsAnimationRunning(animated)) live.StartAnimation(animated);
            break;
        }
        case actions::Effect::None:
            break;
    }
}

