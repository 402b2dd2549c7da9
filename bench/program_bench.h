#pragma once
// What the benchmarks that drive the program share: the program (its document, main frame and
// panes, shown offscreen), the passes of the window's events marked on a pace, and a command
// run on a fresh program and paced from its start to its return and the events it left.
#include "bench_files.h"

#include "app/velmont_doc.h"
#include "core/disposal.h"
#include "ui/main_frame.h"

#include <QCoreApplication>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstddef>

namespace program_bench {

using bench_files::LoadPace;

// The program: its main frame with the panes, shown, and its document on a new project.
struct Program {
    Program()
    {
        frame.BuildLayout();
        frame.resize(1200, 900);
        frame.show();
        QCoreApplication::processEvents();
        doc.SetMainFrame(&frame);
        doc.OnFileNew();
        QCoreApplication::processEvents();
    }
    // The frame and its panes go before the document: the trees need not tell them of every
    // object that leaves.
    ~Program() { doc.SetMainFrame(nullptr); }

    std::size_t Kept() { return doc.GetSpectrumTree()->GetInserters().size() + doc.GetClipboardTree()->GetInserters().size(); }

    CVelmontDoc doc;
    CMainFrame frame;
};

// Marks every pass of the window's events on pace and presses "Abbrechen" through the frame
// at the first pass on or after the pace's press time.
class EventPasses {
public:
    EventPasses(LoadPace& pace, CMainFrame& frame)
    {
        // Every 10 ms: a shorter interval would keep each of the program's event passes busy
        // with the timer alone until the pass's own time limit.
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [&pace, &frame, this] {
            if (pace.Event() && !m_pressed) {
                m_pressed = true;
                frame.RequestAbort();
            }
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
    bool m_pressed = false;
};

// The longest wait, after a load's end, for the freeing thread to have freed what it was given.
inline double g_freedAfter = 0.0;

// Runs command on a fresh program, after prepare (not measured), paced from the command's
// start to its return and the events it left waiting; the objects it kept in kept.
template <class Prepare, class Command>
bool RunInProgram(LoadPace& pace, std::size_t& kept, Prepare prepare, Command command)
{
    Program program;
    prepare(program);
    QCoreApplication::processEvents();
    pace.Start();
    bool done = false;
    {
        const EventPasses passes(pace, program.frame);
        done = command(program);
        // What the command left for the event loop (a sort, a repaint) is part of its end.
        QCoreApplication::processEvents();
    }
    pace.End();
    const auto ended = std::chrono::steady_clock::now();
    calc::WaitForDisposals();
    g_freedAfter = std::max(g_freedAfter, std::chrono::duration<double>(std::chrono::steady_clock::now() - ended).count());
    kept = program.Kept();
    return done;
}

inline void NoPreparation(Program&) {}

} // namespace program_bench
