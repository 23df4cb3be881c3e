#pragma once
// A thread whose body is the subclass's Run. It is created suspended, so the
// subclass finishes its construction and then calls Resume. A subclass must make
// its thread end (Join) before its own members go away.
#include "Library/DLLExport.h"
#include "MTUtils/Thread.h"

namespace MTUtils {

class DLLExport RunnableThread : public Thread {
public:
    RunnableThread();
    virtual ~RunnableThread();

    // The thread's body.
    virtual void Run() = 0;

private:
    static void RunBody(void* self);
};

} // namespace MTUtils
