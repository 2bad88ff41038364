#include "animation/AnimationThread.h"

#include "objects/GraphicObject.h"

void AnimationThreadProc(CAnimationThread& record) {
    const AnimationWindow window = record.m_window;
    const int objectId = record.m_pObject->m_nID;
    const DWORD startDelay = DWORD(record.m_pObject->m_nStartDelay > 0 ? record.m_pObject->m_nStartDelay : 0);

    if (WaitForSingleObject(window.stopEvent, startDelay) != WAIT_OBJECT_0) {
        record.m_bStarting = false;
    }

    if (window.wnd && window.endMessage)
        PostMessageW(window.wnd, window.endMessage, WPARAM(objectId), reinterpret_cast<LPARAM>(&record));
    if (window.finishSemaphore) ReleaseSemaphore(window.finishSemaphore, 1, nullptr);
}
