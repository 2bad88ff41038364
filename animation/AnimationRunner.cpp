#include "animation/AnimationRunner.h"

#include <process.h>

#include <algorithm>

#include "animation/AnimationThread.h"
#include "base/FloatPrecision.h"

CAnimationThread::CAnimationThread(const AnimationWindow& window, CGraphicObject* object)
    : m_window(window), m_pObject(object) {}

namespace {

unsigned __stdcall WorkerEntry(void* param) {
    UseDoublePrecision();
    CAnimationThread& record = *static_cast<CAnimationThread*>(param);
    if (record.m_body)
        record.m_body(record);
    else
        AnimationThreadProc(record);
    return 0;
}

}  // namespace

CAnimationRunner::CAnimationRunner() = default;

CAnimationRunner::~CAnimationRunner() { StopAll(); }

bool CAnimationRunner::Start(CGraphicObject* object) {
    if (!object) return false;
    auto record = std::make_unique<CAnimationThread>(m_window, object);
    record->m_body = m_body;
    const uintptr_t thread = _beginthreadex(nullptr, 0, WorkerEntry, record.get(), CREATE_SUSPENDED, nullptr);
    if (!thread) return false;
    record->m_hThread.reset(reinterpret_cast<HANDLE>(thread));
    CAnimationThread* raw = record.get();
    m_runs.push_back(std::move(record));
    ResumeThread(raw->m_hThread.get());
    return true;
}

bool CAnimationRunner::IsAnimationRunning(const CGraphicObject* object) const {
    for (const auto& run : m_runs)
        if (run->m_pObject == object) return !run->m_bStarting.load();
    return false;
}

bool CAnimationRunner::Finish(LPARAM record, const std::function<void(CGraphicObject*)>& onEnd) {
    const auto find = [record](const std::unique_ptr<CAnimationThread>& run) {
        return reinterpret_cast<LPARAM>(run.get()) == record;
    };
    auto it = std::find_if(m_runs.begin(), m_runs.end(), find);
    if (it == m_runs.end()) return false;
    CGraphicObject* object = (*it)->m_pObject;
    if (onEnd && !(*it)->m_bCutShort.load()) onEnd(object);
    // The action may have started or stopped runs: look the record up again.
    it = std::find_if(m_runs.begin(), m_runs.end(), find);
    if (it == m_runs.end()) return true;
    // The worker posted its message as its last touch of the record; its last instructions are in flight.
    WaitHandlingSentMessages({(*it)->m_hThread.get()});
    m_runs.erase(it);
    return true;
}

void CAnimationRunner::StopAll() {
    if (m_runs.empty()) return;
    if (m_window.stopEvent) SetEvent(m_window.stopEvent);
    std::vector<HANDLE> threads;
    threads.reserve(m_runs.size());
    for (const auto& run : m_runs) threads.push_back(run->m_hThread.get());
    WaitHandlingSentMessages(threads);
    m_runs.clear();
}

void WaitHandlingSentMessages(const std::vector<HANDLE>& handles) {
    // One handle at a time: waiting for all of them at once would also wait for a message to arrive.
    for (HANDLE handle : handles) {
        for (;;) {
            const DWORD r = MsgWaitForMultipleObjects(1, &handle, FALSE, INFINITE, QS_SENDMESSAGE);
            if (r != WAIT_OBJECT_0 + 1) break;  // ended, or a handle that cannot be waited for
            // Delivers the messages other threads sent to our windows; posted ones stay queued.
            MSG msg;
            PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        }
    }
}
