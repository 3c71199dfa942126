// Fuzz work runs on a thread with a small stack, so that recursion as deep as the input shows up as a crash
// instead of passing on the main thread's large stack.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>

#include <pthread.h>

// Runs Work on a thread with a 256 KiB stack and waits for it.
inline void RunOnSmallStack(const std::function<void()> &Work)
{
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t thread;
    auto run = [](void *Arg) -> void *
    {
        (*static_cast<const std::function<void()> *>(Arg))();
        return nullptr;
    };
    if (pthread_create(&thread, &attr, run, const_cast<std::function<void()> *>(&Work)) != 0)
    {
        std::fprintf(stderr, "fuzz: cannot start the worker thread\n");
        std::abort();
    }
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}
