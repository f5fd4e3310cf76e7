// Preloaded into a program by the crash tests (LD_PRELOAD), never part of
// one: the first time a thread other than the main one is given a name that
// begins with $VYK_OVERFLOW_THREAD, that thread overflows its stack right
// there. The thread starter names a thread before its work begins, so this
// is a stack overflow on the program's own thread, e.g. its worker.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

volatile int g_recursionLimit = 1 << 30;

// 1 KiB a frame, until the stack ends.
__attribute__((noinline)) int OverflowThisThread(int depth)
{
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    if (depth < g_recursionLimit)
        return OverflowThisThread(depth + 1) + frame[0];
    return frame[0];
}

} // namespace

extern "C" int pthread_setname_np(pthread_t thread, const char* name)
{
    using Real = int (*)(pthread_t, const char*);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "pthread_setname_np"));
    const int result = real != nullptr ? real(thread, name) : ENOSYS;
    const char* prefix = std::getenv("VYK_OVERFLOW_THREAD");
    if (prefix != nullptr && *prefix != '\0' && pthread_equal(thread, pthread_self()) &&
        syscall(SYS_gettid) != getpid() && std::strncmp(name, prefix, std::strlen(prefix)) == 0)
        return OverflowThisThread(0);
    return result;
}
