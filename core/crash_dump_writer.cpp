/*
 * Writes the state of the parent process as a minidump or an ELF core file, from a child process
 * forked for the purpose. RunWriter waits for its go signal, collects the threads' registers,
 * reads the /proc files, lays the dump out through Output into a temporary file, lets the threads
 * go and renames the file. Process carries what one step learns to the next. Another thread may
 * have held the allocator's lock at the fork, so working memory comes from mmap or the stack, and
 * system calls go through Sys.
 */
#include "core/crash_dump_writer.h"

#include "core/crash_handler.h"
#include "core/fd_lines_internal.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/procfs.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <type_traits>
#include <unistd.h>
#if defined(__x86_64__)
#include <asm/prctl.h>
#include <cpuid.h>
#endif

namespace crash_dump {
namespace {

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;

// Rounding with ~(kPage - 1) needs a power of two.
constexpr u64 kPage = 4096;
// A multiple of kPage, so that a full chunk in CopyMemory divides into whole pages.
constexpr std::size_t kCopyRoom = 1 << 20;
constexpr u64 kRedZone = 128;              // below the stack pointer, still the frame's
constexpr u64 kStackLimit = 1 << 20;       // of one thread's stack in the small dump
// Also the length of the thread table; StopThreads ignores entries beyond it.
constexpr int kMaxThreads = 4096;
constexpr u32 kMaxHeaders = 64;            // program headers read per module

// ---- Plain system calls: no wrapper of a sanitizer or of the C library that
// could take a lock or look at the memory first.

template <typename T>
long Arg(T value)
{
    // syscall is variadic and the kernel reads whole registers, so each argument is widened to
    // long. A plain int or a null constant could leave the upper half undefined.
    if constexpr (std::is_null_pointer_v<T>)
        return 0;
    else if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<long>(value);
    else
        return static_cast<long>(value);
}

template <typename... Args>
long Sys(long number, Args... args)
{
    for (;;) {
        const long result = syscall(number, Arg(args)...);
        // Only an interrupted call is repeated; any other failure returns -1 with errno set for
        // the caller.
        if (result != -1 || errno != EINTR)
            return result;
    }
}

int OpenPath(const char* path, int flags, int mode = 0)
{
    return static_cast<int>(Sys(SYS_openat, AT_FDCWD, path, flags | O_CLOEXEC, mode));
}

void CloseFile(int fd)
{
    if (fd >= 0)
        Sys(SYS_close, fd);
}

void Say(const char* text)
{
    Sys(SYS_write, STDERR_FILENO, text, std::strlen(text));
}

void* MapMemory(std::size_t size)
{
    const long at = Sys(SYS_mmap, nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // Failure becomes null, which the callers test for. Anonymous pages arrive filled with zeros,
    // and StopThreads relies on that: it sets only the tid of a new entry in the thread table.
    return at == -1 ? nullptr : reinterpret_cast<void*>(at);
}

// A text of known room, built without formatting functions.
template <std::size_t Room>
struct Text
{
    char data[Room] = {};
    std::size_t size = 0;

    Text& operator<<(const char* text)
    {
        // One place stays reserved for the terminator, so Text<64> holds 63 characters and
        // silently cuts the rest.
        while (*text != '\0' && size + 1 < Room)
            data[size++] = *text++;
        data[size] = '\0';
        return *this;
    }
    Text& operator<<(long long number)
    {
        char digits[24];
        int count = 0;
        // Negated as unsigned, because the smallest long long has no positive counterpart. The do
        // loop below runs at least once, so 0 gives "0".
        unsigned long long magnitude = number < 0 ? 0ull - static_cast<unsigned long long>(number)
                                                  : static_cast<unsigned long long>(number);
        do {
            // Digits come out last one first: 120 is stored as '0', '2', '1' and written from the
            // end.
            digits[count++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude > 0);
        if (number < 0 && size + 1 < Room)
            data[size++] = '-';
        while (count > 0 && size + 1 < Room)
            data[size++] = digits[--count];
        data[size] = '\0';
        return *this;
    }
};


// A growing buffer of mapped memory for a whole /proc file.
struct Bytes
{
    char* data = nullptr;
    std::size_t size = 0;
    std::size_t room = 0;
};

bool ReadWholeFile(const char* path, Bytes& bytes)
{
    // The size starts again at 0 but the mapped room is kept, so a buffer can be used for another
    // file.
    bytes.size = 0;
    const int fd = OpenPath(path, O_RDONLY);
    if (fd < 0)
        return false;
    // Files under /proc do not tell their size in advance, so reading goes on until a read gives 0
    // bytes. The room starts at 256 KiB and doubles when full.
    for (;;) {
        if (bytes.size == bytes.room) {
            const std::size_t room = bytes.room == 0 ? 256 * 1024 : bytes.room * 2;
            void* grown = bytes.data == nullptr
                              ? MapMemory(room)
                              : reinterpret_cast<void*>(Sys(SYS_mremap, bytes.data, bytes.room, room, MREMAP_MAYMOVE));
            // MapMemory reports failure as null, mremap as MAP_FAILED. After a failed mremap the
            // old block is still mapped and still in bytes.data.
            if (grown == nullptr || grown == MAP_FAILED) {
                CloseFile(fd);
                return false;
            }
            bytes.data = static_cast<char*>(grown);
            bytes.room = room;
        }
        const long n = Sys(SYS_read, fd, bytes.data + bytes.size, bytes.room - bytes.size);
        if (n < 0) {
            CloseFile(fd);
            return false;
        }
        if (n == 0)
            break;
        bytes.size += static_cast<std::size_t>(n);
    }
    CloseFile(fd);
    return true;
}

// Leaves `p` on the first character that is no lower-case hex digit: "1f-" gives 31 with `p` at
// the dash. Without a digit the result is 0 and `p` does not move, which MarkDontDump uses to tell
// lines apart.
u64 ParseHex(const char*& p, const char* end)
{
    u64 value = 0;
    for (; p < end; ++p) {
        const char c = *p;
        if (c >= '0' && c <= '9')
            value = value * 16 + static_cast<u64>(c - '0');
        else if (c >= 'a' && c <= 'f')
            value = value * 16 + static_cast<u64>(c - 'a' + 10);
        else
            break;
    }
    return value;
}

u64 ParseDecimal(const char*& p, const char* end)
{
    u64 value = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p)
        value = value * 10 + static_cast<u64>(*p - '0');
    return value;
}

// One line of the maps file.
struct Mapping
{
    u64 start = 0;
    u64 end = 0;
    u64 offset = 0;
    u64 inode = 0;
    bool read = false, write = false, exec = false, shared = false;
    bool dontDump = false; // the kernel leaves it out of a core file too
    const char* path = nullptr; // into the maps text, not terminated
    u32 pathLength = 0;

    // Anonymous memory has inode 0 and either no name or one in brackets such as [heap]; neither
    // counts as a file.
    bool IsFile() const { return inode != 0 && pathLength > 0 && path[0] == '/'; }
    bool Named(const char* name) const
    {
        // The length is compared first because the path has no terminator; the text after it
        // belongs to the next line of the maps file.
        return pathLength == std::strlen(name) && std::memcmp(path, name, pathLength) == 0;
    }
};

struct Thread
{
    pid_t tid = 0;
    user_regs_struct regs{};
    user_fpregs_struct fp{};
    // Set for threads seized with ptrace, not for those whose registers came from a given context.
    // LetThreadsGo detaches only the former.
    bool attached = false;
    int stopSignal = 0; // a signal the stop held back, given back at the detach
    // Where its stack lies in the small dump.
    u64 stackStart = 0;
    // Stays 0 when no stack mapping was found; the thread's entry then names no stack memory.
    u64 stackSize = 0;
};

struct Module
{
    u64 base = 0;
    // End of the last mapping in the unbroken run of the same file.
    u64 end = 0;
    const char* path = nullptr;
    u32 pathLength = 0;
    u8 buildId[64] = {};
    u32 buildIdLength = 0;
    // Writable load segments, rounded out to pages. There is room for four; further ones are not
    // recorded.
    u64 dataStart[4] = {};
    u64 dataEnd[4] = {};
    int dataCount = 0;
    u64 nameRva = 0; // where the small dump puts its name and identity
    u64 identityRva = 0;
};

// A piece of process memory in the small dump. WriteMinidump fills in the rva, its offset in the
// file, once the layout is known.
struct Range
{
    u64 start = 0;
    u64 size = 0;
    u64 rva = 0;
};

// Everything the writer learns about the process, in memory it mapped.
struct Process
{
    const DumpSubject* subject = nullptr;
    pid_t pid = 0;
    int memory = -1; // /proc/<pid>/mem, or this writer's own copy
    Bytes maps, status, auxv, scratch;
    Mapping* mappings = nullptr;
    std::size_t mappingCount = 0;
    Thread* threads = nullptr;
    std::size_t threadCount = 0;
    std::size_t threadsNotStopped = 0;
    Module* modules = nullptr;
    std::size_t moduleCount = 0;
    Range* ranges = nullptr;
    std::size_t rangeCount = 0;
    char* copy = nullptr; // kCopyRoom bytes for moving memory to the file

    template <std::size_t Room>
    void ProcPath(Text<Room>& path, const char* leaf) const
    {
        path << "/proc/" << static_cast<long long>(pid) << "/" << leaf;
    }

    // Bytes read from the process at `address`: stops at the first that cannot be read.
    std::size_t Read(u64 address, void* out, std::size_t size) const
    {
        std::size_t done = 0;
        while (done < size) {
            // In /proc/<pid>/mem the file offset is the address itself. A short read is continued,
            // and an error or 0 ends the loop with the bytes gathered so far.
            const long n = Sys(SYS_pread64, memory, static_cast<char*>(out) + done, size - done,
                               static_cast<long>(address + done));
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        return done;
    }

    // The readable mapping that holds a thread's stack pointer or, when the
    // stack overflowed and the pointer lies in the guard page or the gap
    // below the stack, the lowest readable one above it within a stack's
    // share of the small dump; null when there is none.
    const Mapping* StackAbove(u64 sp) const
    {
        for (std::size_t i = 0; i < mappingCount; ++i) {
            const Mapping& m = mappings[i];
            // The kernel lists mappings by ascending address, so the first readable one that ends
            // above `sp` either holds it or is the nearest above. With `sp` 0x7000 and a mapping
            // from 0x8000 the gap of 0x1000 is within kStackLimit and the mapping is taken; a gap
            // of 2 MiB gives null.
            if (m.end <= sp || !m.read)
                continue;
            return m.start <= sp || m.start - sp <= kStackLimit ? &m : nullptr;
        }
        return nullptr;
    }
};

// ---- Threads

// The registers, the thread context of the small dump and the core file's
// machine are x86-64's.
#if defined(__x86_64__)

void RegistersFromContext(const Process& process, const ucontext_t& context, Thread& thread)
{
    // Segment registers and bases that are not set below keep the zeros of the thread table.
    const greg_t* g = context.uc_mcontext.gregs;
    auto u = [g](int index) { return static_cast<unsigned long long>(g[index]); };
    user_regs_struct& r = thread.regs;
    r.r15 = u(REG_R15);
    r.r14 = u(REG_R14);
    r.r13 = u(REG_R13);
    r.r12 = u(REG_R12);
    r.rbp = u(REG_RBP);
    r.rbx = u(REG_RBX);
    r.r11 = u(REG_R11);
    r.r10 = u(REG_R10);
    r.r9 = u(REG_R9);
    r.r8 = u(REG_R8);
    r.rax = u(REG_RAX);
    r.rcx = u(REG_RCX);
    r.rdx = u(REG_RDX);
    r.rsi = u(REG_RSI);
    r.rdi = u(REG_RDI);
    // All ones is how Linux marks a thread that is not inside a system call, so a debugger does
    // not take rax for the result of one.
    r.orig_rax = ~0ull;
    r.rip = u(REG_RIP);
    r.eflags = u(REG_EFL);
    r.rsp = u(REG_RSP);
    // A signal's context has the code and stack segments; getcontext's has
    // none, and user code runs with these two.
    const unsigned long long segments = u(REG_CSGSFS);
    // The low 16 bits hold cs and the top 16 hold ss: 0x002b000000000033 gives 0x33 and 0x2b.
    r.cs = (segments & 0xFFFF) != 0 ? (segments & 0xFFFF) : 0x33;
    r.ss = (segments >> 48) != 0 ? (segments >> 48) : 0x2b;
    // The writer is a copy of the thread that waits for it: same thread pointer.
    unsigned long base = 0;
    if (thread.tid == process.subject->callingThread && Sys(SYS_arch_prctl, ARCH_GET_FS, &base) == 0)
        r.fs_base = base;
    if (context.uc_mcontext.fpregs != nullptr)
        process.Read(reinterpret_cast<u64>(context.uc_mcontext.fpregs), &thread.fp, sizeof thread.fp);
}

// What getdents64 gives.
struct DirectoryEntry
{
    u64 inode;
    std::int64_t offset;
    // Distance to the next record, padding included. Stepping must use it, since names differ in
    // length; the fields have to match the kernel's linux_dirent64, where the name starts at byte
    // 19.
    u16 length;
    u8 type;
    char name[1];
};

// The process's threads; every one but those whose registers the subject
// gives is stopped for its registers.
void StopThreads(Process& process)
{
    Text<64> path;
    process.ProcPath(path, "task");
    const int dir = OpenPath(path.data, O_RDONLY | O_DIRECTORY);
    if (dir < 0)
        return;
    // The records are read in place through a struct with 8-byte members, and the kernel pads each
    // record to 8, so the buffer must start aligned.
    alignas(8) char entries[4096];
    for (;;) {
        const long n = Sys(SYS_getdents64, dir, entries, sizeof entries);
        if (n <= 0)
            break;
        for (long at = 0; at < n;) {
            const auto* entry = reinterpret_cast<const DirectoryEntry*>(entries + at);
            at += entry->length;
            const char* name = entry->name;
            const char* end = name + std::strlen(name);
            // Skips "." and ".."; the other names in the task folder are thread ids.
            if (name[0] < '0' || name[0] > '9' || process.threadCount == kMaxThreads)
                continue;
            const auto tid = static_cast<pid_t>(ParseDecimal(name, end));
            process.threads[process.threadCount++].tid = tid;
        }
    }
    CloseFile(dir);

    const DumpSubject& subject = *process.subject;
    // The exception's thread first, else the one that waits for the writer.
    const pid_t first = subject.exception != nullptr ? subject.exceptionThread : subject.callingThread;
    // Rotated to the front in place: stable_partition takes a buffer from the
    // allocator, whose lock a thread of the parent may have held at the fork.
    Thread* const end = process.threads + process.threadCount;
    Thread* const found = std::find_if(process.threads, end, [first](const Thread& t) { return t.tid == first; });
    if (found != end)
        std::rotate(process.threads, found, found + 1);
    // The entries worth keeping are moved down in place. `kept` never passes `i`, so no entry is
    // overwritten before its turn.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < process.threadCount; ++i) {
        Thread& thread = process.threads[i];
        const ucontext_t* given = nullptr;
        // The exception's context comes first, as it holds the registers at the fault. If the same
        // thread also waits for the writer, its callingContext shows a later point and is used
        // only when the exception brought none.
        if (subject.exception != nullptr && thread.tid == subject.exceptionThread)
            given = subject.exception->context;
        if (given == nullptr && thread.tid == subject.callingThread)
            given = subject.callingContext;
        if (given != nullptr) {
            RegistersFromContext(process, *given, thread);
            process.threads[kept++] = thread;
            continue;
        }
        // The thread that waits for the writer is not seized; without a context it is counted as
        // left out.
        if (thread.tid == subject.callingThread) {
            ++process.threadsNotStopped;
            continue;
        }
        // PTRACE_SEIZE attaches without sending a stop signal, so the process sees no SIGSTOP of
        // ours. PTRACE_INTERRUPT then asks for the stop. A refusal, for lack of rights or because
        // the thread has ended, only costs that thread.
        if (Sys(SYS_ptrace, PTRACE_SEIZE, thread.tid, 0, 0) != 0) {
            ++process.threadsNotStopped;
            continue;
        }
        thread.attached = true;
        Sys(SYS_ptrace, PTRACE_INTERRUPT, thread.tid, 0, 0);
        int status = 0;
        // Registers can be read only once the stop has been reported. __WALL is needed because
        // threads made by clone are not waited for by default.
        if (Sys(SYS_wait4, thread.tid, &status, __WALL, nullptr) != thread.tid || !WIFSTOPPED(status) ||
            Sys(SYS_ptrace, PTRACE_GETREGS, thread.tid, 0, &thread.regs) != 0) {
            // Let go at once: the entry is dropped from the table, so LetThreadsGo would not reach
            // it.
            Sys(SYS_ptrace, PTRACE_DETACH, thread.tid, 0, 0);
            ++process.threadsNotStopped;
            continue;
        }
        // The bits from 16 up name the ptrace event. 0x80057f is the stop from our interruption,
        // with event 0x80. 0x0b7f has event 0, a stop on delivery of signal 11, which has to be
        // handed back or the process would lose it.
        if ((status >> 16) == 0) // a signal's delivery, not our interruption
            thread.stopSignal = WSTOPSIG(status);
        Sys(SYS_ptrace, PTRACE_GETFPREGS, thread.tid, 0, &thread.fp);
        process.threads[kept++] = thread;
    }
    // From here on the table holds only threads whose registers are known, and the dump writers
    // need not check.
    process.threadCount = kept;
}

void LetThreadsGo(Process& process)
{
    for (std::size_t i = 0; i < process.threadCount; ++i) {
        Thread& thread = process.threads[i];
        // The last argument delivers the signal that the stop held back; 0 delivers none.
        if (thread.attached)
            Sys(SYS_ptrace, PTRACE_DETACH, thread.tid, 0, thread.stopSignal);
        thread.attached = false;
    }
}

// ---- Memory map and modules

bool ReadMappings(Process& process)
{
    Text<64> path;
    process.ProcPath(path, "maps");
    if (!ReadWholeFile(path.data, process.maps))
        return false;
    const char* p = process.maps.data;
    const char* end = p + process.maps.size;
    std::size_t lines = 0;
    // Counting the lines first lets one mapping hold the whole table. The extra entry covers a
    // last line without a newline.
    for (const char* c = p; c < end; ++c)
        lines += *c == '\n' ? 1 : 0;
    process.mappings = static_cast<Mapping*>(MapMemory((lines + 1) * sizeof(Mapping)));
    if (process.mappings == nullptr)
        return false;
    while (p < end) {
        const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        if (lineEnd == nullptr)
            lineEnd = end;
        // A line such as "1000-3000 r-xp 00002000 08:01 42 /lib/a" gives start 0x1000, end 0x3000,
        // read and exec, offset 0x2000, inode 42 and the path /lib/a.
        Mapping m;
        m.start = ParseHex(p, lineEnd);
        ++p; // '-'
        m.end = ParseHex(p, lineEnd);
        ++p;
        if (lineEnd - p >= 4) {
            m.read = p[0] == 'r';
            m.write = p[1] == 'w';
            m.exec = p[2] == 'x';
            m.shared = p[3] == 's';
            p += 4;
        }
        ++p;
        m.offset = ParseHex(p, lineEnd);
        // The first round steps over the device, the second reads the inode.
        for (int field = 0; field < 2 && p < lineEnd; ++field) { // device, then inode
            while (p < lineEnd && *p == ' ')
                ++p;
            if (field == 1)
                m.inode = ParseDecimal(p, lineEnd);
            else
                while (p < lineEnd && *p != ' ')
                    ++p;
        }
        while (p < lineEnd && *p == ' ')
            ++p;
        // Points into process.maps, so that buffer must stay mapped and unchanged while mappings
        // or modules are in use.
        m.path = p;
        m.pathLength = static_cast<u32>(lineEnd - p);
        // An empty range is dropped, so later code can rely on end > start.
        if (m.end > m.start)
            process.mappings[process.mappingCount++] = m;
        p = lineEnd + 1;
    }
    return process.mappingCount > 0;
}

// Marks what the kernel itself leaves out of a core file ("dd", "io" in smaps'
// VmFlags): a sanitizer's shadow memory, device memory.
void MarkDontDump(Process& process)
{
    Text<64> path;
    process.ProcPath(path, "smaps");
    const int fd = OpenPath(path.data, O_RDONLY);
    if (fd < 0)
        return;
    Mapping* current = nullptr;
    // Borrows process.copy as the line buffer; CopyMemory needs it only later.
    ForEachLine(
        fd, process.copy, kCopyRoom, [](int from, char* to, std::size_t room) { return Sys(SYS_read, from, to, room); },
        [&](const char* line, const char* lineEnd) {
            if (lineEnd - line > 8 && std::memcmp(line, "VmFlags:", 8) == 0) {
                for (const char* f = line + 8; current != nullptr && f + 3 <= lineEnd; ++f) {
                    // A flag counts only as a whole two-letter word with a blank before it and a
                    // blank or the line's end after it, as the last word in "VmFlags: rd wr dd".
                    if (f[0] == ' ' && ((f[1] == 'd' && f[2] == 'd') || (f[1] == 'i' && f[2] == 'o')) &&
                        (f + 3 == lineEnd || f[3] == ' '))
                        current->dontDump = true;
                }
                return true;
            }
            // A mapping's first line starts with its address range.
            const char* p = line;
            const u64 start = ParseHex(p, lineEnd);
            if (p < lineEnd && *p == '-' && p > line) {
                // Reset before the search, so that the flags of a mapping that is not in the table
                // do not land on the one before it.
                current = nullptr;
                for (std::size_t m = 0; m < process.mappingCount; ++m) {
                    if (process.mappings[m].start == start)
                        current = &process.mappings[m];
                }
            }
            return true;
        });
    CloseFile(fd);
}

bool ReadModuleHeaders(const Process& process, Module& module)
{
    Elf64_Ehdr header{};
    // Read from the process's memory and not from the file, which may have been replaced on disk
    // since it was loaded. Anything but a 64-bit ELF program or shared object is refused.
    if (process.Read(module.base, &header, sizeof header) != sizeof header ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        (header.e_type != ET_EXEC && header.e_type != ET_DYN) || header.e_phentsize != sizeof(Elf64_Phdr))
        return false;
    Elf64_Phdr headers[kMaxHeaders];
    const u32 count = header.e_phnum < kMaxHeaders ? header.e_phnum : kMaxHeaders;
    if (process.Read(module.base + header.e_phoff, headers, count * sizeof(Elf64_Phdr)) != count * sizeof(Elf64_Phdr))
        return false;
    u64 lowest = ~0ull;
    for (u32 i = 0; i < count; ++i) {
        if (headers[i].p_type == PT_LOAD && headers[i].p_vaddr < lowest)
            lowest = headers[i].p_vaddr;
    }
    if (lowest == ~0ull)
        return false;
    // The bias is what must be added to a linked address to get the loaded one. A program linked
    // and loaded at 0x400000 has bias 0; a library linked from 0 has its load address as the bias.
    const u64 bias = module.base - (lowest & ~(kPage - 1));
    for (u32 i = 0; i < count; ++i) {
        const Elf64_Phdr& h = headers[i];
        if (h.p_type == PT_LOAD && (h.p_flags & PF_W) != 0 && module.dataCount < 4) {
            // Rounded out to whole pages, using the memory size so that zero-initialised data
            // counts too. With bias 0, address 0x3de8 and size 0x300 the segment ends at 0x40e8,
            // and the range becomes 0x3000 to 0x5000.
            module.dataStart[module.dataCount] = bias + (h.p_vaddr & ~(kPage - 1));
            module.dataEnd[module.dataCount] = bias + ((h.p_vaddr + h.p_memsz + kPage - 1) & ~(kPage - 1));
            ++module.dataCount;
        }
        if (h.p_type != PT_NOTE || module.buildIdLength != 0)
            continue;
        alignas(4) u8 notes[1024];
        const std::size_t size = process.Read(bias + h.p_vaddr, notes, h.p_filesz < sizeof notes ? h.p_filesz : sizeof notes);
        // A note is a 12-byte header, a name and a descriptor, the last two padded to 4 bytes. For
        // a build id of 20 bytes in the first note, the name is at 12, the descriptor at 16 and
        // the next note at 36.
        for (std::size_t at = 0; at + sizeof(Elf64_Nhdr) <= size;) {
            Elf64_Nhdr note;
            std::memcpy(&note, notes + at, sizeof note);
            const std::size_t name = at + sizeof note;
            const std::size_t desc = name + ((note.n_namesz + 3) & ~3u);
            // Stops at a descriptor that reaches past the bytes read, as happens when the segment
            // is longer than the buffer.
            if (desc + note.n_descsz > size)
                break;
            // The name's length of 4 counts its terminator, so the comparison takes in the zero
            // byte as well.
            if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 && std::memcmp(notes + name, "GNU", 4) == 0 &&
                note.n_descsz <= sizeof module.buildId) {
                std::memcpy(module.buildId, notes + desc, note.n_descsz);
                module.buildIdLength = note.n_descsz;
                break;
            }
            at = desc + ((note.n_descsz + 3) & ~3u);
        }
    }
    return true;
}

// Every ELF file mapped from its start: the program, its libraries, the loader.
void FindModules(Process& process)
{
    // Each module needs a mapping of its own, so the mapping count bounds the table. Without
    // memory the dump goes on with no modules.
    process.modules = static_cast<Module*>(MapMemory((process.mappingCount + 1) * sizeof(Module)));
    if (process.modules == nullptr)
        return;
    for (std::size_t i = 0; i < process.mappingCount; ++i) {
        const Mapping& first = process.mappings[i];
        if (!first.read || !first.IsFile() || first.offset != 0)
            continue;
        Module& module = process.modules[process.moduleCount];
        // The entry is filled in place and counted only if the headers are good. A rejected
        // candidate leaves its values behind, so each new one starts from a clear entry.
        module = Module{};
        module.base = first.start;
        module.end = first.end;
        module.path = first.path;
        module.pathLength = first.pathLength;
        // The loader maps one file in several pieces with different rights. The run ends at the
        // first mapping of something else, an anonymous one included.
        for (std::size_t j = i + 1; j < process.mappingCount; ++j) {
            const Mapping& next = process.mappings[j];
            if (next.inode != first.inode || next.pathLength != first.pathLength ||
                std::memcmp(next.path, first.path, first.pathLength) != 0)
                break;
            module.end = next.end;
        }
        if (ReadModuleHeaders(process, module))
            ++process.moduleCount;
    }
}

// ---- Output

// Writes at known offsets; memory pages of zeros can be left as holes.
class Output
{
public:
    // Owns neither argument: RunWriter closes the file, and `buffer` must have kBufferRoom bytes.
    Output(int fd, char* buffer) : m_fd(fd), m_buffer(buffer) {}

    u64 Position() const { return m_position + m_held; }
    int Error() const { return m_error; }

    void Put(const void* data, std::size_t size)
    {
        const char* from = static_cast<const char*>(data);
        while (size > 0) {
            if (m_held == kBufferRoom)
                Flush();
            const std::size_t chunk = size < kBufferRoom - m_held ? size : kBufferRoom - m_held;
            std::memcpy(m_buffer + m_held, from, chunk);
            m_held += chunk;
            from += chunk;
            size -= chunk;
        }
    }

    void PadTo(u64 offset)
    {
        static const char zeros[64] = {};
        // Only moves forward. An offset already passed adds nothing, so pieces must be written in
        // ascending order.
        while (Position() < offset) {
            const u64 gap = offset - Position();
            Put(zeros, gap < sizeof zeros ? gap : sizeof zeros);
        }
    }

    // Leaves `size` bytes of zeros as a hole.
    void Skip(u64 size)
    {
        // Held bytes belong in front of the hole. With 100 bytes held at position 0, skipping 4096
        // writes bytes 0 to 99 and goes on at 4196.
        Flush();
        m_position += size;
    }

    void Flush()
    {
        std::size_t done = 0;
        while (done < m_held && m_error == 0) {
            const long n = Sys(SYS_pwrite64, m_fd, m_buffer + done, m_held - done, static_cast<long>(m_position + done));
            // A write of 0 bytes sets no errno, so EIO stands in for it. The first error is kept
            // and stops all further writing.
            if (n <= 0)
                m_error = n == 0 ? EIO : errno;
            else
                done += static_cast<std::size_t>(n);
        }
        // Advances even after an error. Otherwise Position would fall back and PadTo could loop
        // without end; the failure itself shows in Finish.
        m_position += m_held;
        m_held = 0;
    }

    // Ends the file at the position: holes at the end count too.
    bool Finish()
    {
        Flush();
        if (m_error == 0 && Sys(SYS_ftruncate, m_fd, static_cast<long>(m_position)) != 0)
            m_error = errno;
        // Asks for the data to be on disk before RunWriter renames the file, so that the final
        // name is not given to unsaved contents.
        if (m_error == 0 && Sys(SYS_fdatasync, m_fd) != 0)
            m_error = errno;
        return m_error == 0;
    }

    static constexpr std::size_t kBufferRoom = 64 * 1024;

private:
    int m_fd;
    char* m_buffer;
    std::size_t m_held = 0;
    u64 m_position = 0;
    int m_error = 0;
};

bool AllZero(const char* data, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] != 0)
            return false;
    }
    return true;
}

// The process's bytes from `start`; what cannot be read is written as zeros,
// and with holes allowed whole pages of zeros become holes.
void CopyMemory(const Process& process, Output& out, u64 start, u64 size, bool holes)
{
    while (size > 0 && out.Error() == 0) {
        const std::size_t chunk = size < kCopyRoom ? static_cast<std::size_t>(size) : kCopyRoom;
        std::size_t got = process.Read(start, process.copy, chunk);
        // Past an unreadable page, go on page by page.
        while (got < chunk) {
            // Always a boundary beyond `got`: 0x1800 and 0x1000 both go to 0x2000. Each turn
            // therefore moves on, even if no further byte can be read.
            const std::size_t pageEnd = (got + kPage) & ~(kPage - 1);
            const std::size_t stop = pageEnd < chunk ? pageEnd : chunk;
            std::memset(process.copy + got, 0, stop - got);
            got = stop;
            if (got < chunk)
                got += process.Read(start + got, process.copy + got, chunk - got);
        }
        for (std::size_t at = 0; at < chunk; at += kPage) {
            // A last piece shorter than a page is written even if it is all zeros, so only whole
            // pages become holes.
            const std::size_t piece = chunk - at < kPage ? chunk - at : kPage;
            if (holes && piece == kPage && AllZero(process.copy + at, piece))
                out.Skip(piece);
            else
                out.Put(process.copy + at, piece);
        }
        start += chunk;
        size -= chunk;
    }
}

// The record offsets need not suit the alignment of the value, hence memcpy. The order of the
// bytes is the machine's, and on x86-64 that is the little-endian order of the format.
void Set16(u8* at, u16 value) { std::memcpy(at, &value, 2); }
void Set32(u8* at, u32 value) { std::memcpy(at, &value, 4); }
void Set64(u8* at, u64 value) { std::memcpy(at, &value, 8); }

// ---- Minidump

constexpr u32 kThreadListStream = 3;
constexpr u32 kModuleListStream = 4;
constexpr u32 kMemoryListStream = 5;
constexpr u32 kExceptionStream = 6;
constexpr u32 kSystemInfoStream = 7;
constexpr u32 kMiscInfoStream = 15;
constexpr u32 kLinuxProcStatusStream = 0x47670004;
constexpr u32 kLinuxAuxvStream = 0x47670008;
constexpr u32 kLinuxMapsStream = 0x47670009;
constexpr u32 kContextSize = 1232; // the AMD64 thread context
// Record sizes are fixed by the format. Entries are filled byte by byte at known offsets, because
// a C++ struct with 64-bit members would be padded to a multiple of 8, which 108 is not.
constexpr u32 kThreadSize = 48;
constexpr u32 kModuleSize = 108;
constexpr u32 kElfBuildIdSignature = 0x4270454c; // "LEpB": the identity is the build id

// UTF-16 code units of UTF-8 bytes, or writes them when `out` is given.
std::size_t ToUtf16(const char* text, std::size_t size, Output* out)
{
    // The same loop counts and writes, so the size planned for a string and the bytes put out
    // later cannot differ.
    std::size_t units = 0;
    for (std::size_t i = 0; i < size;) {
        const auto c = static_cast<u8>(text[i]);
        u32 point = 0xFFFD;
        std::size_t length = 1;
        if (c < 0x80) {
            point = c;
        } else {
            // The lead byte gives the length and its own low bits. For C3 A9 the length is 2, 0xC3
            // & 0x1F is 3, and (3 << 6) | 0x29 is 0xE9.
            length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            if (length > 1 && i + length <= size) {
                point = c & (0x7F >> length);
                for (std::size_t k = 1; k < length; ++k)
                    point = (point << 6) | (static_cast<u8>(text[i + k]) & 0x3F);
            } else {
                // A stray or cut-off sequence yields one U+FFFD and moves on by one byte, so the
                // loop always ends.
                length = 1;
            }
        }
        i += length;
        u16 pair[2] = {static_cast<u16>(point), 0};
        std::size_t count = 1;
        if (point >= 0x10000 && point <= 0x10FFFF) {
            // Code points above 0xFFFF need two units: for 0x1F600 the rest is 0xF600, which gives
            // 0xD83D and 0xDE00.
            pair[0] = static_cast<u16>(0xD800 + ((point - 0x10000) >> 10));
            pair[1] = static_cast<u16>(0xDC00 + ((point - 0x10000) & 0x3FF));
            count = 2;
        } else if (point > 0xFFFF) {
            pair[0] = 0xFFFD;
        }
        if (out != nullptr)
            out->Put(pair, count * 2);
        units += count;
    }
    return units;
}

std::size_t StringSize(const char* text, std::size_t size)
{
    // A 4-byte length, two bytes per unit and a two-byte terminator: "abc" takes 12 bytes, while
    // its length field says 6.
    return 4 + 2 * ToUtf16(text, size, nullptr) + 2;
}

void PutString(Output& out, const char* text, std::size_t size)
{
    u8 length[4];
    Set32(length, static_cast<u32>(2 * ToUtf16(text, size, nullptr)));
    out.Put(length, 4);
    ToUtf16(text, size, &out);
    // The literal is one written zero plus its own terminator, together one UTF-16 zero.
    out.Put("\0", 2);
}

void PutContext(Output& out, const Thread& thread)
{
    u8 c[kContextSize] = {};
    const user_regs_struct& r = thread.regs;
    Set32(c + 48, 0x0010000f); // AMD64: control, integer, segments, floating point
    Set32(c + 52, thread.fp.mxcsr);
    Set16(c + 56, static_cast<u16>(r.cs));
    Set16(c + 58, static_cast<u16>(r.ds));
    Set16(c + 60, static_cast<u16>(r.es));
    Set16(c + 62, static_cast<u16>(r.fs));
    Set16(c + 64, static_cast<u16>(r.gs));
    Set16(c + 66, static_cast<u16>(r.ss));
    Set32(c + 68, static_cast<u32>(r.eflags));
    // The order is that of the AMD64 context, not of user_regs_struct. Eight bytes each from
    // offset 120 put rsp at 152 and rip at 248, so entries must not be rearranged.
    const unsigned long long integers[] = {r.rax, r.rcx, r.rdx, r.rbx, r.rsp, r.rbp, r.rsi, r.rdi,
                                           r.r8,  r.r9,  r.r10, r.r11, r.r12, r.r13, r.r14, r.r15, r.rip};
    for (std::size_t i = 0; i < sizeof integers / sizeof integers[0]; ++i)
        Set64(c + 120 + 8 * i, integers[i]);
    static_assert(sizeof(user_fpregs_struct) == 512);
    // user_fpregs_struct has the layout of the processor's FXSAVE area, which the context stores
    // unchanged, so the block is copied whole.
    std::memcpy(c + 256, &thread.fp, 512);
    out.Put(c, sizeof c);
}

// The first number after "Name:" in the status file.
u64 StatusNumber(const Process& process, const char* name)
{
    // `name` includes the colon and is matched only at the start of a line. "Uid:" gives the first
    // of its four numbers, the real user id. A missing line or an unread file gives 0.
    const char* end = process.status.data + process.status.size;
    const std::size_t length = std::strlen(name);
    for (const char* line = process.status.data; line != nullptr && line < end;) {
        const char* next = static_cast<const char*>(std::memchr(line, '\n', static_cast<std::size_t>(end - line)));
        if (static_cast<std::size_t>(end - line) > length && std::memcmp(line, name, length) == 0) {
            const char* p = line + length;
            while (p < end && (*p == '\t' || *p == ' '))
                ++p;
            return ParseDecimal(p, end);
        }
        line = next == nullptr ? nullptr : next + 1;
    }
    return 0;
}

int OnlineProcessors()
{
    Bytes online;
    if (!ReadWholeFile("/sys/devices/system/cpu/online", online))
        return 1;
    // The text is a list of ranges: "0-3,6" counts 4 and then 1, giving 5. The newline at the end
    // stops the loop.
    int count = 0;
    const char* p = online.data;
    const char* end = p + online.size;
    while (p < end && *p >= '0' && *p <= '9') {
        const u64 first = ParseDecimal(p, end);
        u64 last = first;
        if (p < end && *p == '-') {
            ++p;
            last = ParseDecimal(p, end);
        }
        count += static_cast<int>(last - first + 1);
        if (p < end && *p == ',')
            ++p;
    }
    Sys(SYS_munmap, online.data, online.room);
    return count > 0 ? count : 1;
}

struct SystemText
{
    Text<512> description; // "Linux <release> <version> <machine>"
    u32 version[3] = {};
};

SystemText DescribeSystem()
{
    SystemText system;
    struct utsname name{};
    if (Sys(SYS_uname, &name) != 0)
        return system;
    system.description << name.sysname << " " << name.release << " " << name.version << " " << name.machine;
    const char* p = name.release;
    const char* end = p + std::strlen(p);
    // "6.1.0-18-amd64" gives 6, 1 and 0. A part that is missing stays 0.
    for (u32& part : system.version) {
        part = static_cast<u32>(ParseDecimal(p, end));
        if (p < end && *p == '.')
            ++p;
    }
    return system;
}

void PutSystemInfo(Output& out, const SystemText& system, u64 descriptionRva)
{
    u8 s[56] = {};
    Set16(s + 0, 9); // AMD64
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(0, &eax, &ebx, &ecx, &edx) != 0) {
        // The processor spells its vendor name in the order ebx, edx, ecx, so the registers are
        // stored that way.
        Set32(s + 32, ebx);
        Set32(s + 36, edx);
        Set32(s + 40, ecx);
    }
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0) {
        const unsigned family = (eax >> 8) & 0xF;
        // The extended family is added only when the base family is 0xF: 15 with an extended 8
        // gives 23.
        Set16(s + 2, static_cast<u16>(family == 0xF ? family + ((eax >> 20) & 0xFF) : family));
        // The model goes in the high byte and the stepping in the low one. For eax 0x000906EA the
        // model is 0x9E and the stepping 0xA, stored as 0x9E0A.
        Set16(s + 4, static_cast<u16>((((eax >> 4) & 0xF) | ((eax >> 12) & 0xF0)) << 8 | (eax & 0xF)));
        Set32(s + 44, eax);
        Set32(s + 48, edx);
    }
    if (__get_cpuid(0x80000001, &eax, &ebx, &ecx, &edx) != 0)
        Set32(s + 52, ecx);
    const int processors = OnlineProcessors();
    // The field is a single byte, so larger machines are reported as 255.
    s[6] = static_cast<u8>(processors > 255 ? 255 : processors);
    Set32(s + 8, system.version[0]);
    Set32(s + 12, system.version[1]);
    Set32(s + 16, system.version[2]);
    Set32(s + 20, 0x8201); // Linux
    Set32(s + 24, static_cast<u32>(descriptionRva));
    out.Put(s, sizeof s);
}

// The memory the small dump holds: the data segments of every module and
// every thread's stack, sorted and joined where they overlap.
void PlanSmallMemory(Process& process)
{
    // One range for each data segment and at most one for each thread, counted before mapping
    // because the table cannot grow.
    std::size_t count = 0;
    for (std::size_t m = 0; m < process.moduleCount; ++m)
        count += static_cast<std::size_t>(process.modules[m].dataCount);
    count += process.threadCount;
    process.ranges = static_cast<Range*>(MapMemory((count + 1) * sizeof(Range)));
    if (process.ranges == nullptr)
        return;
    for (std::size_t m = 0; m < process.moduleCount; ++m) {
        const Module& module = process.modules[m];
        for (int d = 0; d < module.dataCount; ++d)
            process.ranges[process.rangeCount++] = Range{module.dataStart[d], module.dataEnd[d] - module.dataStart[d], 0};
    }
    for (std::size_t t = 0; t < process.threadCount; ++t) {
        Thread& thread = process.threads[t];
        const u64 sp = thread.regs.rsp;
        const Mapping* stack = process.StackAbove(sp);
        if (stack == nullptr)
            continue;
        // Normally starts at the red zone: `sp` 0x7000 in a stack mapped from 0x5000 gives 0x6F80.
        // If the red zone would reach below the mapping, the mapping's start is used, and sp >=
        // kRedZone guards the subtraction against wrapping.
        if (sp < stack->start) // overflowed: the stack pointer lies in the guard page below
            thread.stackStart = stack->start;
        else
            thread.stackStart = sp - kRedZone > stack->start && sp >= kRedZone ? sp - kRedZone : stack->start;
        // The stack grows down, so the newest frames have the lowest addresses. Cutting at 1 MiB
        // from the start keeps those and drops the oldest.
        const u64 end = stack->end - thread.stackStart > kStackLimit ? thread.stackStart + kStackLimit : stack->end;
        thread.stackSize = end - thread.stackStart;
        process.ranges[process.rangeCount++] = Range{thread.stackStart, thread.stackSize, 0};
    }
    std::sort(process.ranges, process.ranges + process.rangeCount,
              [](const Range& a, const Range& b) { return a.start < b.start; });
    std::size_t joined = 0;
    for (std::size_t i = 0; i < process.rangeCount; ++i) {
        Range& last = process.ranges[joined == 0 ? 0 : joined - 1];
        const Range& next = process.ranges[i];
        // Sorted by start, a range can only meet the one joined last; touching ranges are merged
        // too. 0x1000-0x3000 and 0x2000-0x5000 become 0x1000-0x5000. The larger end is taken
        // because the next range may lie wholly inside the last.
        if (joined > 0 && next.start <= last.start + last.size) {
            const u64 end = std::max(last.start + last.size, next.start + next.size);
            last.size = end - last.start;
            continue;
        }
        process.ranges[joined++] = next;
    }
    process.rangeCount = joined;
}

const Range* RangeHolding(const Process& process, u64 address)
{
    // After joining, a stack may lie in the middle of a larger range, so its file position has to
    // be found through the range that holds it.
    for (std::size_t i = 0; i < process.rangeCount; ++i) {
        const Range& range = process.ranges[i];
        if (address >= range.start && address < range.start + range.size)
            return &range;
    }
    return nullptr;
}

bool WriteMinidump(Process& process, Output& out)
{
    const DumpSubject& subject = *process.subject;
    const CrashException* exception = subject.exception;
    PlanSmallMemory(process);
    const SystemText system = DescribeSystem();

    // Where everything goes, in file order; pieces start 8-aligned.
    u64 at = 0;
    // Reserves space and returns its start, rounding the next start up to 8. The 32-byte header
    // puts the directory at 32; nine entries take 108 bytes, rounded to 112, so the system
    // information starts at 144.
    auto take = [&at](u64 size) {
        const u64 here = at;
        at += (size + 7) & ~7ull;
        return here;
    };
    struct Stream
    {
        u32 type;
        u64 size;
        u64 rva;
    };
    Stream streams[9];
    u32 streamCount = 0;
    auto stream = [&](u32 type, u64 size) {
        // The directory gets the true size, without the padding that `take` adds.
        streams[streamCount] = Stream{type, size, take(size)};
        return streams[streamCount++].rva;
    };
    // Must equal the number of stream() calls below, since the directory's space is taken before
    // they run; `streams` must have room for as many.
    const u32 directoryEntries = exception != nullptr ? 9 : 8;
    take(32);
    const u64 directory = take(12 * directoryEntries);
    const u64 systemInfo = stream(kSystemInfoStream, 56);
    const u64 description = take(StringSize(system.description.data, system.description.size));
    const u64 miscInfo = stream(kMiscInfoStream, 24);
    const u64 threadList = stream(kThreadListStream, 4 + kThreadSize * process.threadCount);
    // Contexts lie outside any stream, and the thread entries point at them. 1232 is a multiple of
    // 8, so they follow each other without gaps and the offset of number t is a plain product.
    const u64 contexts = take(static_cast<u64>(kContextSize) * process.threadCount);
    const u64 moduleList = stream(kModuleListStream, 4 + kModuleSize * process.moduleCount);
    for (std::size_t m = 0; m < process.moduleCount; ++m) {
        Module& module = process.modules[m];
        module.nameRva = take(StringSize(module.path, module.pathLength));
        module.identityRva = take(4 + module.buildIdLength);
    }
    const u64 exceptionRecord = exception != nullptr ? stream(kExceptionStream, 168) : 0;
    const u64 memoryList = stream(kMemoryListStream, 4 + 16 * process.rangeCount);
    const u64 status = stream(kLinuxProcStatusStream, process.status.size);
    const u64 maps = stream(kLinuxMapsStream, process.maps.size);
    const u64 auxv = stream(kLinuxAuxvStream, process.auxv.size);
    // The memory comes last, and its offsets complete the ranges that the thread and memory lists
    // refer to.
    for (std::size_t r = 0; r < process.rangeCount; ++r)
        process.ranges[r].rva = take(process.ranges[r].size);
    if (at > 0xFFFFFFFFull)
        return false; // a minidump's offsets are 32 bits

    u8 header[32] = {};
    Set32(header + 0, 0x504d444d); // "MDMP"
    Set32(header + 4, 0xa793);
    Set32(header + 8, streamCount);
    Set32(header + 12, static_cast<u32>(directory));
    Set32(header + 20, static_cast<u32>(Sys(SYS_time, nullptr)));
    Set64(header + 24, 0x101); // data segments, process and thread data
    out.Put(header, sizeof header);
    // From here on the pieces are written in the order in which `take` placed them. Changing one
    // order without the other would shift the data away from the offsets already recorded.
    out.PadTo(directory);
    for (u32 s = 0; s < streamCount; ++s) {
        u8 entry[12];
        Set32(entry, streams[s].type);
        Set32(entry + 4, static_cast<u32>(streams[s].size));
        Set32(entry + 8, static_cast<u32>(streams[s].rva));
        out.Put(entry, sizeof entry);
    }

    out.PadTo(systemInfo);
    PutSystemInfo(out, system, description);
    out.PadTo(description);
    PutString(out, system.description.data, system.description.size);

    out.PadTo(miscInfo);
    u8 misc[24] = {};
    Set32(misc, 24);
    Set32(misc + 4, 1); // the process id is given
    Set32(misc + 8, static_cast<u32>(process.pid));
    out.Put(misc, sizeof misc);

    out.PadTo(threadList);
    u8 count[4];
    Set32(count, static_cast<u32>(process.threadCount));
    out.Put(count, 4);
    for (std::size_t t = 0; t < process.threadCount; ++t) {
        const Thread& thread = process.threads[t];
        u8 entry[kThreadSize] = {};
        Set32(entry, static_cast<u32>(thread.tid));
        // The format's place for a thread's environment block gets the thread pointer.
        Set64(entry + 16, thread.regs.fs_base);
        if (const Range* range = RangeHolding(process, thread.stackStart); range != nullptr && thread.stackSize > 0) {
            Set64(entry + 24, thread.stackStart);
            Set32(entry + 32, static_cast<u32>(thread.stackSize));
            // The offset inside the joined range carries over to the file: a range from 0x1000 at
            // file offset 0x500 puts a stack from 0x1800 at 0xD00.
            Set32(entry + 36, static_cast<u32>(range->rva + (thread.stackStart - range->start)));
        }
        Set32(entry + 40, kContextSize);
        Set32(entry + 44, static_cast<u32>(contexts + kContextSize * t));
        out.Put(entry, sizeof entry);
    }
    out.PadTo(contexts);
    for (std::size_t t = 0; t < process.threadCount; ++t)
        PutContext(out, process.threads[t]);

    out.PadTo(moduleList);
    Set32(count, static_cast<u32>(process.moduleCount));
    out.Put(count, 4);
    for (std::size_t m = 0; m < process.moduleCount; ++m) {
        const Module& module = process.modules[m];
        u8 entry[kModuleSize] = {};
        Set64(entry, module.base);
        Set32(entry + 8, static_cast<u32>(module.end - module.base));
        Set32(entry + 20, static_cast<u32>(module.nameRva));
        // Without a build id the entry names no identity record, although the space taken for its
        // signature is still written.
        if (module.buildIdLength > 0) {
            Set32(entry + 76, 4 + module.buildIdLength);
            Set32(entry + 80, static_cast<u32>(module.identityRva));
        }
        out.Put(entry, sizeof entry);
    }
    for (std::size_t m = 0; m < process.moduleCount; ++m) {
        const Module& module = process.modules[m];
        out.PadTo(module.nameRva);
        PutString(out, module.path, module.pathLength);
        out.PadTo(module.identityRva);
        u8 signature[4];
        Set32(signature, kElfBuildIdSignature);
        out.Put(signature, 4);
        out.Put(module.buildId, module.buildIdLength);
    }

    if (exception != nullptr) {
        out.PadTo(exceptionRecord);
        u8 record[168] = {};
        Set32(record, static_cast<u32>(subject.exceptionThread));
        // Linux readers take the code for the signal's number and the flags
        // for its si_code: 0 or less for a signal a process sent, whose two
        // parameters are then the sender's process and user ids.
        Set32(record + 8, static_cast<u32>(exception->signal != 0 ? exception->signal : SIGABRT));
        Set32(record + 12, static_cast<u32>(exception->signalCode));
        Set64(record + 24, reinterpret_cast<u64>(exception->address));
        const int parameters = exception->parameterCount < 2 ? exception->parameterCount : 2;
        Set32(record + 32, static_cast<u32>(parameters));
        for (int p = 0; p < parameters; ++p)
            Set64(record + 40 + 8 * p, exception->parameters[p]);
        for (std::size_t t = 0; t < process.threadCount; ++t) {
            // If the exception's thread was left out, the context's size and offset stay 0.
            if (process.threads[t].tid == subject.exceptionThread) {
                Set32(record + 160, kContextSize);
                Set32(record + 164, static_cast<u32>(contexts + kContextSize * t));
            }
        }
        out.Put(record, sizeof record);
    }

    out.PadTo(memoryList);
    Set32(count, static_cast<u32>(process.rangeCount));
    out.Put(count, 4);
    for (std::size_t r = 0; r < process.rangeCount; ++r) {
        u8 entry[16];
        Set64(entry, process.ranges[r].start);
        Set32(entry + 8, static_cast<u32>(process.ranges[r].size));
        Set32(entry + 12, static_cast<u32>(process.ranges[r].rva));
        out.Put(entry, sizeof entry);
    }
    out.PadTo(status);
    out.Put(process.status.data, process.status.size);
    out.PadTo(maps);
    out.Put(process.maps.data, process.maps.size);
    out.PadTo(auxv);
    out.Put(process.auxv.data, process.auxv.size);
    for (std::size_t r = 0; r < process.rangeCount; ++r) {
        out.PadTo(process.ranges[r].rva);
        CopyMemory(process, out, process.ranges[r].start, process.ranges[r].size, false);
    }
    return true;
}

// ---- ELF core file

// The core's notes, written or only measured.
class Notes
{
public:
    // With a null `out` nothing is written and only the size is counted. PutNotes runs once each
    // way, so it must add the same sizes both times.
    explicit Notes(Output* out) : m_out(out) {}

    u64 Size() const { return m_size; }

    void Add(u32 type, const void* data, std::size_t size)
    {
        Begin(type, size);
        Part(data, size);
        End(size);
    }

    // For a note made of several pieces. The size goes into the header first, so the Part calls up
    // to End must add up to exactly this number.
    void Begin(u32 type, std::size_t size)
    {
        Elf64_Nhdr header{};
        // The length counts "CORE" and its terminator but not the padding; the name written below
        // takes 8 bytes.
        header.n_namesz = 5;
        header.n_descsz = static_cast<u32>(size);
        header.n_type = type;
        Part(&header, sizeof header);
        Part("CORE\0\0\0", 8);
    }
    void Part(const void* data, std::size_t size)
    {
        if (m_out != nullptr)
            m_out->Put(data, size);
        m_size += size;
    }
    void End(std::size_t size)
    {
        static const char zeros[4] = {};
        // Fills up to a multiple of 4: 5 bytes get 3 zeros, 8 get none.
        Part(zeros, ((size + 3) & ~std::size_t{3}) - size);
    }

private:
    Output* m_out;
    u64 m_size = 0;
};

bool InCore(const Mapping& m)
{
    // The kernel's pages of time data cannot be read; the vsyscall page is no
    // mapping of the process.
    return !m.Named("[vvar]") && !m.Named("[vvar_vclock]") && !m.Named("[vsyscall]");
}

bool CoreHoldsBytes(const Mapping& m)
{
    // A mapping that fails this still has a program header with its address and size, only no
    // bytes in the file.
    return m.read && !m.dontDump;
}

void PutNotes(const Process& process, Notes& notes)
{
    const DumpSubject& subject = *process.subject;
    const CrashException* exception = subject.exception;
    const int signal = exception == nullptr ? 0 : exception->signal != 0 ? exception->signal : SIGABRT;
    // getppid would name the dumped process, which is this writer's parent; its own parent stands
    // in the status text.
    const auto parent = static_cast<pid_t>(StatusNumber(process, "PPid:"));
    const auto group = static_cast<pid_t>(Sys(SYS_getpgid, process.pid));
    const auto session = static_cast<pid_t>(Sys(SYS_getsid, process.pid));

    for (std::size_t t = 0; t < process.threadCount; ++t) {
        const Thread& thread = process.threads[t];
        elf_prstatus status{};
        status.pr_info.si_signo = signal;
        status.pr_cursig = static_cast<short>(signal);
        status.pr_pid = thread.tid;
        status.pr_ppid = parent;
        status.pr_pgrp = group;
        status.pr_sid = session;
        static_assert(sizeof status.pr_reg == sizeof thread.regs);
        std::memcpy(&status.pr_reg, &thread.regs, sizeof thread.regs);
        status.pr_fpvalid = 1;
        notes.Add(NT_PRSTATUS, &status, sizeof status);
        // Readers attach the notes that follow a NT_PRSTATUS to that thread, and debuggers show
        // the first thread as the current one. The notes for the whole process are therefore
        // written once, inside the first thread's group.
        if (t == 0) {
            elf_prpsinfo info{};
            info.pr_sname = 'R';
            info.pr_uid = static_cast<unsigned>(StatusNumber(process, "Uid:"));
            info.pr_gid = static_cast<unsigned>(StatusNumber(process, "Gid:"));
            info.pr_pid = process.pid;
            info.pr_ppid = parent;
            info.pr_pgrp = group;
            info.pr_sid = session;
            Text<64> path;
            process.ProcPath(path, "comm");
            if (const int fd = OpenPath(path.data, O_RDONLY); fd >= 0) {
                const long n = Sys(SYS_read, fd, info.pr_fname, sizeof info.pr_fname - 1);
                // The name in "comm" ends with a newline, which must not become part of it.
                if (n > 0 && info.pr_fname[n - 1] == '\n')
                    info.pr_fname[n - 1] = '\0';
                CloseFile(fd);
            }
            Text<64> cmdline;
            process.ProcPath(cmdline, "cmdline");
            if (const int fd = OpenPath(cmdline.data, O_RDONLY); fd >= 0) {
                const long n = Sys(SYS_read, fd, info.pr_psargs, sizeof info.pr_psargs - 1);
                // Arguments are separated by zero bytes, which would end the text after the first
                // one. "prog\0-x\0" becomes "prog -x", with its last zero kept.
                for (long i = 0; i + 1 < n; ++i)
                    info.pr_psargs[i] = info.pr_psargs[i] == '\0' ? ' ' : info.pr_psargs[i];
                CloseFile(fd);
            }
            notes.Add(NT_PRPSINFO, &info, sizeof info);
            if (exception != nullptr) {
                siginfo_t details{};
                details.si_signo = signal;
                details.si_code = exception->signalCode;
                // The same parameters mean different things: process and user id of the sender for
                // a sent signal, otherwise the second one is the address concerned.
                if (exception->IsSent()) {
                    details.si_pid = static_cast<pid_t>(exception->parameters[0]);
                    details.si_uid = static_cast<uid_t>(exception->parameters[1]);
                } else if (exception->parameterCount >= 2) {
                    details.si_addr = reinterpret_cast<void*>(exception->parameters[1]);
                }
                notes.Add(NT_SIGINFO, &details, sizeof details);
            }
            notes.Add(NT_AUXV, process.auxv.data, process.auxv.size);

            // The files mapped, for a debugger to find the program and its libraries.
            long files = 0;
            // Two numbers at the head, three per file, then the paths with a zero after each. One
            // file with a path of 6 characters takes 16 + 24 + 7 = 47 bytes. The loops that write
            // must choose the same mappings as this one.
            std::size_t size = 2 * sizeof(long);
            for (std::size_t m = 0; m < process.mappingCount; ++m) {
                const Mapping& mapping = process.mappings[m];
                if (mapping.IsFile() && InCore(mapping)) {
                    ++files;
                    size += 3 * sizeof(long) + mapping.pathLength + 1;
                }
            }
            notes.Begin(NT_FILE, size);
            const long head[2] = {files, static_cast<long>(kPage)};
            notes.Part(head, sizeof head);
            for (std::size_t m = 0; m < process.mappingCount; ++m) {
                const Mapping& mapping = process.mappings[m];
                if (!mapping.IsFile() || !InCore(mapping))
                    continue;
                // The note gives file offsets in units of the page size stated in its head.
                const long entry[3] = {static_cast<long>(mapping.start), static_cast<long>(mapping.end),
                                       static_cast<long>(mapping.offset / kPage)};
                notes.Part(entry, sizeof entry);
            }
            for (std::size_t m = 0; m < process.mappingCount; ++m) {
                const Mapping& mapping = process.mappings[m];
                if (!mapping.IsFile() || !InCore(mapping))
                    continue;
                notes.Part(mapping.path, mapping.pathLength);
                notes.Part("", 1);
            }
            notes.End(size);
        }
        notes.Add(NT_FPREGSET, &thread.fp, sizeof thread.fp);
    }
}

bool WriteCoreFile(Process& process, Output& out)
{
    std::size_t loads = 0;
    for (std::size_t m = 0; m < process.mappingCount; ++m)
        loads += InCore(process.mappings[m]) ? 1 : 0;
    // e_phnum has 16 bits, and PN_XNUM (0xffff) in it means that the count stands elsewhere. Loads
    // and the one note header together therefore stay at 0xfffe or less.
    if (loads + 1 >= PN_XNUM)
        loads = PN_XNUM - 2; // the rest of a process of that many mappings is left out
    // The size of the notes is needed before they are written, for their program header and for
    // the offsets of the memory behind them.
    Notes measure(nullptr);
    PutNotes(process, measure);

    const u64 headers = sizeof(Elf64_Ehdr);
    const u64 notes = headers + sizeof(Elf64_Phdr) * (loads + 1);
    // Memory starts on a page boundary. With 10 loads the notes begin at 64 + 56 * 11 = 680; 5000
    // bytes of notes end at 5680, and the data starts at 8192.
    u64 data = (notes + measure.Size() + kPage - 1) & ~(kPage - 1);

    Elf64_Ehdr header{};
    std::memcpy(header.e_ident, ELFMAG, SELFMAG);
    header.e_ident[EI_CLASS] = ELFCLASS64;
    header.e_ident[EI_DATA] = ELFDATA2LSB;
    header.e_ident[EI_VERSION] = EV_CURRENT;
    header.e_ident[EI_OSABI] = ELFOSABI_NONE;
    header.e_type = ET_CORE;
    header.e_machine = EM_X86_64;
    header.e_version = EV_CURRENT;
    header.e_phoff = headers;
    header.e_ehsize = sizeof(Elf64_Ehdr);
    header.e_phentsize = sizeof(Elf64_Phdr);
    header.e_phnum = static_cast<u16>(loads + 1);
    out.Put(&header, sizeof header);

    Elf64_Phdr note{};
    note.p_type = PT_NOTE;
    note.p_offset = notes;
    note.p_filesz = measure.Size();
    note.p_align = 4;
    out.Put(&note, sizeof note);
    std::size_t written = 0;
    for (std::size_t m = 0; m < process.mappingCount && written < loads; ++m) {
        const Mapping& mapping = process.mappings[m];
        if (!InCore(mapping))
            continue;
        Elf64_Phdr load{};
        load.p_type = PT_LOAD;
        load.p_flags = (mapping.read ? PF_R : 0) | (mapping.write ? PF_W : 0) | (mapping.exec ? PF_X : 0);
        load.p_offset = data;
        load.p_vaddr = mapping.start;
        load.p_memsz = mapping.end - mapping.start;
        load.p_filesz = CoreHoldsBytes(mapping) ? load.p_memsz : 0;
        load.p_align = kPage;
        // Mappings without bytes in the file do not move the offset, so the next one takes the
        // same place.
        data += load.p_filesz;
        out.Put(&load, sizeof load);
        ++written;
    }
    Notes real(&out);
    PutNotes(process, real);

    written = 0;
    // Lands on the offset computed above for the first mapping, because the notes written now are
    // as long as the measured ones.
    out.PadTo((out.Position() + kPage - 1) & ~(kPage - 1));
    // Goes through the same mappings in the same order, up to the same limit, as the loop that
    // wrote the program headers. CopyMemory fills unreadable pages with zeros, so each mapping
    // takes its full size and the next starts where its header says.
    for (std::size_t m = 0; m < process.mappingCount && written < loads; ++m) {
        const Mapping& mapping = process.mappings[m];
        if (!InCore(mapping))
            continue;
        ++written;
        if (CoreHoldsBytes(mapping))
            CopyMemory(process, out, mapping.start, mapping.end - mapping.start, true);
    }
    return true;
}

#endif // x86-64

void ResetSignals()
{
    // Defaults, so that a fault in the writer ends it, and an alarm too.
    struct
    {
        // The order of the fields is that of the kernel's structure, not of the C library's
        // sigaction, as the system call is made directly. All zeros mean the default action.
        void* handler;
        unsigned long flags;
        void* restorer;
        u64 mask;
    } action{};
    for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGALRM, SIGXFSZ, SIGPIPE})
        Sys(SYS_rt_sigaction, signal, &action, nullptr, sizeof action.mask);
    // A write past the size limit fails instead of ending the writer.
    action.handler = reinterpret_cast<void*>(SIG_IGN);
    Sys(SYS_rt_sigaction, SIGXFSZ, &action, nullptr, sizeof action.mask);
    // A forked child inherits the signal mask, in which the crashing thread may have signals
    // blocked.
    const u64 none = 0;
    Sys(SYS_rt_sigprocmask, SIG_SETMASK, &none, nullptr, sizeof none);
}

} // namespace

// Must run in a direct child of subject.process. Returns 0 once the dump stands under `path` and 1
// otherwise, after a line on standard error unless the parent was already gone. Closes `goSignal`
// itself.
int RunWriter(const DumpSubject& subject, DumpKind kind, const char* path, const char* temporary, int goSignal)
{
    ResetSignals();
    // Ends with the thread that waits for it.
    Sys(SYS_prctl, PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
    // The parent may have ended before the request above took effect, and then no signal would
    // come; a different parent id shows that.
    if (Sys(SYS_getppid) != subject.process)
        return 1;
    char go = 0;
    // Blocks until a byte or the end of the stream arrives; which of the two it was makes no
    // difference.
    Sys(SYS_read, goSignal, &go, 1);
    CloseFile(goSignal);

    auto fail = [path](const char* why, int error) {
        // Returns 1 so that each failing step can end with it. An error of 0 leaves out the part
        // in brackets.
        Text<4600> line;
        line << "Crash dump " << path << " not written: " << why;
        if (error != 0)
            line << " (" << ErrorText(error) << ")";
        line << "\n";
        Say(line.data);
        return 1;
    };
#if !defined(__x86_64__)
    (void)kind;
    (void)temporary;
    return fail("crash dumps are written for x86-64 processes only", 0);
#else
    Process process;
    process.subject = &subject;
    process.pid = subject.process;
    // One mapping for two buffers: the first kCopyRoom bytes move memory, the rest belongs to
    // Output.
    process.copy = static_cast<char*>(MapMemory(kCopyRoom + Output::kBufferRoom));
    process.threads = static_cast<Thread*>(MapMemory(kMaxThreads * sizeof(Thread)));
    if (process.copy == nullptr || process.threads == nullptr)
        return fail("no memory for the writer", errno);

    StopThreads(process);
    // The process's memory as it is now, its threads stopped; without the
    // right to read it, the writer's own copy from the moment of the fork.
    Text<64> memory;
    process.ProcPath(memory, "mem");
    process.memory = OpenPath(memory.data, O_RDONLY);
    if (process.memory < 0) {
        // From here the writer looks at itself. Maps, status and auxv must describe the same
        // process as the memory being read, and the fork has the same addresses.
        process.pid = static_cast<pid_t>(Sys(SYS_getpid));
        process.memory = OpenPath("/proc/self/mem", O_RDONLY);
    }
    Text<64> statusPath, auxvPath;
    process.ProcPath(statusPath, "status");
    process.ProcPath(auxvPath, "auxv");
    ReadWholeFile(statusPath.data, process.status);
    ReadWholeFile(auxvPath.data, process.auxv);
    if (process.memory < 0 || !ReadMappings(process)) {
        LetThreadsGo(process);
        return fail("the process's memory cannot be read", errno);
    }
    // Back to the real id, which the dump has to name even if the writer's own copy was read.
    process.pid = subject.process;
    // Each kind needs only its own preparation: the core file leaves out mappings the kernel
    // would, the small dump needs the modules for its list and their data segments.
    if (kind == DumpKind::Full)
        MarkDontDump(process);
    else
        FindModules(process);

    const int fd = OpenPath(temporary, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        LetThreadsGo(process);
        return fail("the file cannot be created", errno);
    }
    Output out(fd, process.copy + kCopyRoom);
    const bool laidOut = kind == DumpKind::Full ? WriteCoreFile(process, out) : WriteMinidump(process, out);
    // The process's memory is not needed any more, so its threads run again before Finish, which
    // may have to wait for the disk.
    LetThreadsGo(process);
    const bool written = out.Finish();
    const int error = out.Error();
    CloseFile(fd);
    // The rename is tried only after a complete file, so a failed dump leaves whatever was under
    // `path` before.
    if (!laidOut || !written || Sys(SYS_rename, temporary, path) != 0) {
        // Saved before the unlink, which may change errno.
        const int renameError = errno;
        Sys(SYS_unlink, temporary);
        return fail(!laidOut ? "more memory than the format holds" : "the file cannot be written",
                    !written ? error : renameError);
    }
    // Threads left out do not make the dump fail; they are reported and the result is still 0.
    if (process.threadsNotStopped > 0) {
        Text<4600> line;
        line << "Crash dump " << path << ": " << static_cast<long long>(process.threadsNotStopped)
             << " thread(s) left out, their registers could not be read\n";
        Say(line.data);
    }
    return 0;
#endif
}

// Constant texts in place of strerror, which may use the locale and allocate. ENOENT speaks of the
// folder, because a missing file would simply be created.
const char* ErrorText(int error)
{
    switch (error) {
    case ENOSPC: return "no space left on the device";
    case EDQUOT: return "disk quota exceeded";
    case EFBIG: return "file too large";
    case EACCES:
    case EPERM: return "permission denied";
    case ENOENT: return "no such folder";
    case EROFS: return "read-only file system";
    case EISDIR: return "a folder has the name";
    case EEXIST: return "the file exists";
    case EIO: return "input/output error";
    case ENOMEM: return "no memory";
    default: return "system error";
    }
}

} // namespace crash_dump
