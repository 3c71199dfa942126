// Freeing large discarded structures off the calling thread, the allocator's policies for making and freeing
// them, and ending a process without freeing at all: a tree of millions of nodes takes longer to free than the
// window or the command can wait.
#pragma once

#include <memory>

// Something large to free; its destructor does the freeing.
class TDisposable
{
public:
    virtual ~TDisposable() = default;
};

// Destroys Garbage on a helper thread, in the order handed over. The helper starts with the first call;
// what it has not freed yet when the process ends normally is freed before the end.
void DisposeLater(std::unique_ptr<TDisposable> Garbage);

// Returns when everything handed to DisposeLater so far has been freed.
void WaitForDisposals();

// Lets small blocks that the helper frees merge with their free neighbours there and then. Otherwise the
// allocator keeps them on its fast lists until the next large request of any thread, which merges them all at
// once: a window's thread would pay for freeing a million links in its next layout. For a program whose own
// thread must stay responsive while large structures go; the helper's frees take a little longer.
void MergeFreedBlocksOnTheHelper();

// Has the heaps grow in large steps. Reading a large file builds its tree on several threads at once, and
// each of their heaps grows a step at a time, by a call to the system that can hold up the page faults of the
// other threads; in steps of the allocator's own size, a million links take thousands of them. The memory is
// only reserved: pages are taken as they are used, and a heap that shrinks keeps at most a step.
void GrowHeapsInLargeSteps();

// Ends the process with Status once standard output and standard error are flushed, without running
// destructors or freeing what is still held: the system takes the memory back whole. A build with the
// address sanitizer returns Status instead (after the disposals), so that the caller ends normally and the
// leak check sees everything freed.
int EndProcess(int Status);
