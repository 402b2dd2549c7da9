#pragma once
// Freeing what a stopped load took back, on a thread of its own: millions of tree nodes and
// objects take the allocator a second or more to free, and the window need not wait for it.
// The load ends as soon as its objects have left the trees; this thread frees them meanwhile
// and then gives the memory back to the system. What it frees belongs to nobody else: nodes
// that left their tree, and objects that left it or never entered it.
#include "core/tree.h"

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace calc {

// Nodes and objects that left their trees for good. The nodes are freed first: their
// payloads still point at the objects.
struct Disposal {
    std::vector<ns_tree::NodeBase*> nodes;
    std::vector<ns_tree::Inserter*> objects;
    // Anything else that left for good (a dialog's loaded sets): freed last, by dropping the
    // only reference to it.
    std::vector<std::shared_ptr<void>> others;
};

// Hands the batch to the freeing thread (started on first use, joined when the library
// unloads); an empty batch is dropped. What it frees must not need the window's thread.
void DisposeLater(Disposal&& batch);

// While a hold lives (a run: core/run_bracket.h), the freeing waits: the run's end repaints the
// window, and an allocator that frees on another thread meanwhile makes every allocation of the
// window's thread sort what it freed. Holds nest; the freeing starts when the last one has
// ended and, on the window's thread, the events posted until then have passed.
class DisposalHold {
public:
    DisposalHold();
    ~DisposalHold();
    DisposalHold(const DisposalHold&) = delete;
    DisposalHold& operator=(const DisposalHold&) = delete;
};

// Waits until every batch handed over is freed and its memory given back, calling between
// every step while it waits (letting the window's events through), if given; the freeing
// starts also while held. Before a load (what an earlier one left counts no more) and before a
// plug-in's code goes. The steps are short: a host lets the events through only every few of
// its calls (it counts them as points of work).
void WaitForDisposals(const std::function<void()>& between = {},
                      std::chrono::milliseconds step = std::chrono::milliseconds(2));

} // namespace calc
