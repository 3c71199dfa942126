// The helper thread that frees discarded structures, and the quick end of a process.
#include "common/Disposer.h"

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <iostream>
#include <mutex>
#include <thread>

#include <malloc.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define STRAVIO_FREES_AT_EXIT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The test is nested because a compiler without __has_feature could not parse its call within the
// #elif above.
#define STRAVIO_FREES_AT_EXIT 1
#endif
#endif

namespace
{
// FMutex guards the queue, both flags and the start of the thread; the garbage itself is destroyed
// outside it.
class TDisposer
{
public:
    // Run leaves its loop only when the queue is empty, so the join also waits for everything
    // still queued.
    ~TDisposer()
    {
        {
            std::lock_guard lock(FMutex);
            FStopping = true;
        }
        FWake.notify_all();
        if (FThread.joinable())
            FThread.join();
    }

    void Add(std::unique_ptr<TDisposable> Garbage)
    {
        {
            std::lock_guard lock(FMutex);
            FQueue.push_back(std::move(Garbage));
            // Started under the lock, so that two first callers cannot both start a helper; the
            // new thread waits in Run until Add lets go of the lock.
            if (!FThread.joinable())
                FThread = std::thread([this] { Run(); });
        }
        FWake.notify_all();
    }

    void Wait()
    {
        std::unique_lock lock(FMutex);
        // An empty queue is not enough: the last item leaves it before its destruction starts, and
        // FBusy covers that time.
        FIdle.wait(lock, [this] { return FQueue.empty() && !FBusy; });
    }

private:
    void Run()
    {
        std::unique_lock lock(FMutex);
        for (;;)
        {
            FWake.wait(lock, [this] { return FStopping || !FQueue.empty(); });
            if (FQueue.empty())
                return;
            std::unique_ptr<TDisposable> garbage = std::move(FQueue.front());
            FQueue.pop_front();
            FBusy = true;
            lock.unlock();
            // Destroyed without the lock, so that Add does not wait for a long destructor, and
            // explicitly here, so that FBusy is cleared only once the memory is freed.
            garbage.reset();
            lock.lock();
            FBusy = false;
            if (FQueue.empty())
                FIdle.notify_all();
        }
    }

    std::mutex FMutex;
    std::condition_variable FWake;
    std::condition_variable FIdle;
    std::deque<std::unique_ptr<TDisposable>> FQueue;
    bool FBusy = false;
    bool FStopping = false;
    std::thread FThread;
};

TDisposer &Disposer()
{
    // Made on first use; its destructor at a normal exit drains the queue.
    static TDisposer disposer;
    return disposer;
}
} // namespace

void DisposeLater(std::unique_ptr<TDisposable> Garbage)
{
    if (Garbage)
        Disposer().Add(std::move(Garbage));
}

void WaitForDisposals()
{
    Disposer().Wait();
}

int EndProcess(int Status)
{
    // _exit flushes neither the C++ streams nor stdio's buffers. The C++ streams go first, since
    // what they pass on may land in stdio's buffers.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
#if defined(STRAVIO_FREES_AT_EXIT)
    WaitForDisposals();
    return Status;
#else
    ::_exit(Status);
#endif
}

void MergeFreedBlocksOnTheHelper()
{
    // No fast lists at all: the thread-local caches still serve the small requests of every thread.
    mallopt(M_MXFAST, 0);
}

void GrowHeapsInLargeSteps()
{
    // The most a thread's heap holds: each is made usable whole, at once.
    mallopt(M_TOP_PAD, 64 << 20);
}
