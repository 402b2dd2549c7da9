/*
 * One worker thread, started on first use, frees the batches DisposeLater queues, in the order
 * they came. Holds delay the start of the freeing, a caller in WaitForDisposals overrides them,
 * and a series of batches once begun runs on. One mutex guards the queue and counters; one
 * condition variable wakes the worker, the other tells waiters it went idle.
 */
#include "core/disposal.h"

#include "platform/huge_pages.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace calc {
namespace {

class Disposer {
public:
    Disposer() = default;
    // Once stopped, the worker still frees every queued batch, holds or not, before it returns and
    // is joined.
    ~Disposer()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }
    Disposer(const Disposer&) = delete;
    Disposer& operator=(const Disposer&) = delete;

    void Post(Disposal&& batch)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_queue.push_back(std::move(batch));
            // The check and start happen under the lock, so two posts cannot start two threads.
            if (!m_thread.joinable())
                m_thread = std::thread(&Disposer::Run, this);
        }
        m_wake.notify_one();
    }

    // True once nothing is queued or being freed; the freeing starts even while held.
    bool WaitFor(std::chrono::milliseconds step)
    {
        std::unique_lock lock(m_mutex);
        if (m_queue.empty() && !m_busy)
            return true;
        // A waiting caller counts as a reason to free despite holds; the notify lets the worker
        // see it.
        ++m_waiting;
        m_wake.notify_one();
        const bool idle = m_idle.wait_for(lock, step, [this] { return m_queue.empty() && !m_busy; });
        --m_waiting;
        return idle;
    }

    void Hold()
    {
        const std::lock_guard lock(m_mutex);
        ++m_holds;
    }
    void Release()
    {
        {
            const std::lock_guard lock(m_mutex);
            --m_holds;
        }
        m_wake.notify_one();
    }

private:
    void Run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] {
                // Frees when no hold is held, when a caller waits, or when a batch just freed had
                // more behind it; a stop always wakes it.
                return m_stop || (!m_queue.empty() && (m_holds == 0 || m_waiting > 0 || m_busy));
            });
            if (m_queue.empty())
                return; // stopped, nothing left
            Disposal batch = std::move(m_queue.front());
            m_queue.pop_front();
            m_busy = true;
            // The lock is let go while freeing, so posts, holds and waits do not block for the
            // length of a batch.
            lock.unlock();
            for (ns_tree::NodeBase* node : batch.nodes)
                delete node;
            for (ns_tree::Inserter* object : batch.objects)
                delete object;
            batch.others.clear();
            // Reassigning drops the vectors' storage too, before the memory goes back to the
            // system.
            batch = Disposal();
            lock.lock();
            if (m_queue.empty()) {
                // The last batch for now: what was freed goes back to the system.
                lock.unlock();
                platform::ReturnFreedMemory();
                lock.lock();
            }
            // Busy stays set while more is queued, so a hold taken meanwhile does not halt the
            // series.
            m_busy = !m_queue.empty();
            if (!m_busy)
                m_idle.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Disposal> m_queue;
    bool m_busy = false; // a batch is being freed, or the next one follows at once
    bool m_stop = false;
    int m_holds = 0;
    int m_waiting = 0;
    std::thread m_thread;
};

Disposer& TheDisposer()
{
    static Disposer disposer;
    return disposer;
}

} // namespace

void DisposeLater(Disposal&& batch)
{
    if (batch.nodes.empty() && batch.objects.empty() && batch.others.empty())
        return;
    TheDisposer().Post(std::move(batch));
}

DisposalHold::DisposalHold() { TheDisposer().Hold(); }

DisposalHold::~DisposalHold()
{
    // On the window's thread the hold ends after the events posted so far (the run end's
    // repaint among them).
    QCoreApplication* app = QCoreApplication::instance();
    // Queued on the application object, the release runs after the events already posted; without
    // an application, or off its thread, it happens at once.
    if (app && QThread::currentThread() == app->thread())
        QMetaObject::invokeMethod(app, [] { TheDisposer().Release(); }, Qt::QueuedConnection);
    else
        TheDisposer().Release();
}

void WaitForDisposals(const std::function<void()>& between, std::chrono::milliseconds step)
{
    while (!TheDisposer().WaitFor(step)) {
        if (between)
            between();
    }
}

} // namespace calc
