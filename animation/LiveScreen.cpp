#include "animation/LiveScreen.h"

#include <new>

#include "animation/AnimationThread.h"
#include "base/KernelObjects.h"
#include "document/FieldInfo.h"
#include "objects/ControlButton.h"
#include "objects/GraphicAniIcon.h"
#include "objects/GraphicImage.h"
#include "objects/GraphicSpline.h"

namespace {

// Prepares one object for the opening; adds it to `starts` when it starts on its own.
void PrepareObject(CViewObject& screen, HWND wnd, CGraphicObject* object, std::vector<CGraphicObject*>& starts) {
    if (auto* picture = dynamic_cast<CGraphicImage*>(object)) {
        // One that memory kept from loading before has its chance again.
        CriticalSection::Lock lock(screen.ObjectLock());
        picture->LoadAgainIfMissing(wnd);
    } else if (object->m_nKind == ObjectKind::Path) {
        auto* path = dynamic_cast<CGraphicSpline*>(object);
        if (!path) return;
        {
            CriticalSection::Lock lock(screen.ObjectLock());
            CountPathSteps(*path);
        }
        PlaceCarriedObjects(*path, screen, wnd);
        if (path->m_bAutoStart) starts.push_back(path);
    } else if (object->m_nKind == ObjectKind::AniIcon) {
        auto* icon = dynamic_cast<CGraphicAniIcon*>(object);
        if (!icon) return;
        {
            CriticalSection::Lock lock(screen.ObjectLock());
            icon->m_bVisible = TRUE;
            icon->m_nStep = 0;
            icon->ResetFrames(wnd);
        }
        if (icon->m_bAutoStart) starts.push_back(icon);
    }
}

void PrepareObjects(CViewObject& screen, HWND wnd, std::vector<CGraphicObject*>& starts) {
    // Placing carried pictures re-orders the list: walk a copy of it.
    std::vector<CGraphicObject*> objects;
    {
        CriticalSection::Lock lock(screen.ObjectLock());
        screen.AssertObjectAccess("PrepareOpening");
        objects.reserve(screen.m_listObjects.size());
        for (const auto& object : screen.m_listObjects) objects.push_back(object.get());
    }
    starts.reserve(objects.size());
    for (CGraphicObject* object : objects) {
        // Memory that cannot be obtained for one object's pictures leaves that object without them.
        try {
            PrepareObject(screen, wnd, object, starts);
        } catch (const std::bad_alloc&) {
        }
    }
}

}  // namespace

std::vector<CGraphicObject*> PrepareOpening(CViewObject& screen, HWND wnd) {
    std::vector<CGraphicObject*> starts;
    try {
        PrepareObjects(screen, wnd, starts);
    } catch (const std::bad_alloc&) {
        starts.clear();  // no object was prepared: none starts
    }
    return starts;
}

CLiveScreen::CLiveScreen(CViewObject* screen, const std::string& syncPrefix) : m_pScreen(screen) {
    m_hStopEvent = CreateOwnEvent(syncPrefix + "Event");
    m_hThreadSemaphore = CreateOwnSemaphore(syncPrefix + "Semaphore", 0, 100);
    m_hPaintSemaphore = CreateOwnSemaphore(syncPrefix + "PaintSemaphore", 1, 100);
    if (m_pScreen) m_pScreen->MarkLive(true);
}

CLiveScreen::~CLiveScreen() {
    StopAnimations();
    if (m_pScreen) m_pScreen->MarkLive(false);
}

void CLiveScreen::Attach(HWND wnd, UINT endMessage, CSoundPlayer* sounds) {
    m_hWnd = wnd;
    AnimationWindow w;
    w.wnd = wnd;
    w.endMessage = endMessage;
    w.sounds = sounds;
    w.sound = sounds;
    w.stopEvent = m_hStopEvent.get();
    w.finishSemaphore = m_hThreadSemaphore.get();
    w.paintSemaphore = m_hPaintSemaphore.get();
    w.lock = m_pScreen ? &m_pScreen->ObjectLock() : nullptr;
    w.screen = m_pScreen;
    m_runner.Attach(w);
}

CControlButton* CLiveScreen::ButtonAt(POINT pt) const {
    if (!m_pScreen) return nullptr;
    CriticalSection::Lock lock(m_pScreen->ObjectLock());
    return m_pScreen->ButtonAt(pt);
}

CControlButton* CLiveScreen::FirstButton() const {
    if (!m_pScreen) return nullptr;
    CriticalSection::Lock lock(m_pScreen->ObjectLock());
    return AsButton(m_pScreen->FirstButton());
}

CControlButton* CLiveScreen::NextButton(CControlButton* b) const {
    if (!m_pScreen) return nullptr;
    CriticalSection::Lock lock(m_pScreen->ObjectLock());
    return AsButton(m_pScreen->NextButton(b));
}

CControlButton* CLiveScreen::PrevButton(CControlButton* b) const {
    if (!m_pScreen) return nullptr;
    CriticalSection::Lock lock(m_pScreen->ObjectLock());
    return AsButton(m_pScreen->PrevButton(b));
}

CGraphicObject* CLiveScreen::FindObject(int id) const {
    if (!m_pScreen) return nullptr;
    CriticalSection::Lock lock(m_pScreen->ObjectLock());
    return m_pScreen->FindObjectByID(id);
}

int CLiveScreen::ButtonState(const CControlButton* b) const {
    if (!m_pScreen) return b->m_nState;
    CriticalSection::Lock lock(m_pScreen->ObjectLock());
    return b->m_nState;
}

void CLiveScreen::SetButtonState(CControlButton* b, int state) {
    if (!m_pScreen) return b->SetState(m_hWnd, state, FALSE);
    // A path may carry the button: its points and bounds are rewritten here.
    CriticalSection::Lock lock(m_pScreen->ObjectLock());
    b->SetState(m_hWnd, state, FALSE);
}

void CLiveScreen::SetVisible(CGraphicObject* object, bool visible) {
    if (!object || !m_pScreen) return;
    CriticalSection::Lock lock(m_pScreen->ObjectLock());
    object->m_bVisible = visible ? TRUE : FALSE;
    object->Invalidate(m_hWnd);
}

void CLiveScreen::HidePopups() {
    if (!m_pScreen) return;
    CriticalSection::Lock lock(m_pScreen->ObjectLock());
    m_pScreen->HidePopups();
}

UniqueRgn CLiveScreen::BuildWindowRegion(const RECT& client) const {
    if (!m_pScreen) return UniqueRgn();
    CriticalSection::Lock lock(m_pScreen->ObjectLock());
    return m_pScreen->BuildWindowRegion(client);
}

HPALETTE CLiveScreen::Palette() const { return m_pScreen ? m_pScreen->Palette() : nullptr; }

void CLiveScreen::ReleasePaintCaches() {
    if (!m_pScreen) return;
    CriticalSection::Lock lock(m_pScreen->ObjectLock());
    m_pScreen->ReleasePaintCaches();
}

void CLiveScreen::Read(const std::function<void(const CViewObject&)>& read) const {
    if (!m_pScreen) return;
    CriticalSection::Lock lock(m_pScreen->ObjectLock());
    read(*m_pScreen);
}

void CLiveScreen::StartOpening() {
    if (!m_pScreen) return;
    for (CGraphicObject* object : PrepareOpening(*m_pScreen, m_hWnd)) StartAnimation(object);
}

void CLiveScreen::StartAnimation(CGraphicObject* object) {
    // A worker needs all three kernel objects: without one (the system could make none), none starts. Once
    // stopped, the screen starts no more: the next window may be preparing the same objects.
    if (!m_hStopEvent || !m_hThreadSemaphore || !m_hPaintSemaphore || !m_pScreen || m_bStopped) return;
    m_runner.Start(object);
}

void CLiveScreen::StopAnimations() {
    // Every worker stops at its next step; the wait ends when each has ended (not on the finish semaphore,
    // whose count stops at 100 however many runs a screen has seen).
    m_bStopped = true;
    if (m_hStopEvent) SetEvent(m_hStopEvent.get());
    m_runner.StopAll();
}
