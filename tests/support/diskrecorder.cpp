// The disk recorder: a library loaded with LD_PRELOAD that writes down, in order, every call that
// changes what is on the disk under one folder, with its bytes, so that a power-cut explorer can
// rebuild every state the folder can be left in (tests/powercut/).
//
//   KEVO_RECORD_DIR    the folder watched (absolute; everything below it counts)
//   KEVO_RECORD_TRACE  the trace file written (outside the folder)
//
// The trace is a sequence of records, each one text line of tab-separated fields, the first the
// operation, followed for writes by exactly the number of bytes the line names:
//
//   open   FD PATH CREATED TRUNCATED DIR   a file or folder under the folder opened (CREATED: made
//                                          by this call; TRUNCATED: O_TRUNC on an existing file)
//   tmpfile FD DIRPATH                     an unnamed file (O_TMPFILE) made in a folder
//   dup    FROM TO                         a second descriptor of the same file
//   close  FD
//   write  FD OFFSET LENGTH\n<bytes>       bytes that reached the file (short writes as written)
//   ftruncate FD SIZE / truncate PATH SIZE
//   rename FROM TO / link FROM TO / linkfd FD TO / unlink PATH / mkdir PATH / rmdir PATH
//   fsync FD / fdatasync FD                logged once the call has returned 0
//   syncrange FD                           sync_file_range with SYNC_FILE_RANGE_WAIT_AFTER
//
//   mark   TEXT                            kevo_record_mark(TEXT): a moment the program under
//                                          test names (an answer the screen took)
//
// Only calls that succeeded are logged. A lock spans each call and its record, so the order of
// the trace is the order the calls took effect in, whichever thread made them.
//
// KEVO_RECORD_MUTANT makes the recorded program one with a durability fault, for the explorer to
// find (the program itself has no such switch):
//
//   unsynced-answer    the sync after an answer's journal record is not made
//   sync-before-write  each journal record is synced before it is written, not after
//   queue-unsynced     the register queue's folder is never synced
//   queue-sync-fails   the register queue's folder sync fails (EIO)
//   sheet-in-place     a result sheet is written over the old one in place, not saved whole and
//                      given its name
//   memory-journal     SQLite keeps its journal in memory (journal_mode=MEMORY, not WAL)

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

// Stands in front of the C library's file calls: each exported function takes the arguments,
// forwards them to the real function and, when the call touches the watched folder, adds a record
// to the trace. Calls given a path are judged by watched(), which compares absolute paths; calls
// given a descriptor are judged by trackedFd(), which reads a table filled by openCommon() and
// trackDup() and cleared on close. The Recorder holds that table, the lock and the trace
// descriptor, and setUp() fills it in on first use. Calls that concern neither a watched path nor
// a tracked descriptor go through without a record. Descriptors from maxFds up are not tracked.
constexpr int maxFds = 65536;

enum class Mutant { None, UnsyncedAnswer, SyncBeforeWrite, QueueUnsynced, QueueSyncFails, SheetInPlace, MemoryJournal };

struct Recorder
{
    std::recursive_mutex lock;
    bool ready = false;
    bool enabled = false;
    int traceFd = -1;
    char folder[PATH_MAX] = {};
    size_t folderLength = 0;
    bool tracked[maxFds] = {};
    Mutant mutant = Mutant::None;
    // For the mutants: what each tracked descriptor is.
    bool journal[maxFds] = {};      // a sitting's journal
    bool queueFolder[maxFds] = {};  // the register queue's folder
    bool answerWritten[maxFds] = {}; // the last write was an answer's record
};

// A function's static is built on first use, so an intercepted call that arrives before this
// library's own globals are initialised still finds a working Recorder.
Recorder& recorder()
{
    static Recorder r;
    return r;
}

// RTLD_NEXT finds the next definition of the name after this library, which is the real one.
// Calling the name directly would land in the override here and recurse. Callers keep the result
// in a static, so each looks it up once.
template <typename F> F real(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// Writes to the trace through the real write, past the override below, and goes on until every
// byte is out. If 10 bytes are asked for and the first call takes 4, p moves on by 4 and the loop
// asks for the other 6.
ssize_t rawWrite(int fd, const void* data, size_t size)
{
    static auto fn = real<ssize_t (*)(int, const void*, size_t)>("write");
    const char* p = static_cast<const char*>(data);
    size_t left = size;
    while (left > 0) {
        const ssize_t n = fn(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        // A return of 0 ends the loop as a failure too, since repeating the call might never make
        // progress.
        if (n <= 0)
            return -1;
        p += n;
        left -= size_t(n);
    }
    return ssize_t(size);
}

void setUp()
{
    Recorder& r = recorder();
    if (r.ready)
        return;
    r.ready = true;
    const char* folder = getenv("KEVO_RECORD_DIR");
    const char* trace = getenv("KEVO_RECORD_TRACE");
    if (!folder || !trace || !*folder || !*trace)
        return;
    if (!realpath(folder, r.folder))
        return;
    r.folderLength = strlen(r.folder);
    static auto openFn = real<int (*)(const char*, int, ...)>("open");
    r.traceFd = openFn(trace, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    r.enabled = r.traceFd >= 0;
    const char* mutant = getenv("KEVO_RECORD_MUTANT");
    static const struct
    {
        const char* name;
        Mutant mutant;
    } mutants[] = {{"unsynced-answer", Mutant::UnsyncedAnswer}, {"sync-before-write", Mutant::SyncBeforeWrite},
                   {"queue-unsynced", Mutant::QueueUnsynced},   {"queue-sync-fails", Mutant::QueueSyncFails},
                   {"sheet-in-place", Mutant::SheetInPlace},     {"memory-journal", Mutant::MemoryJournal}};
    for (const auto& m : mutants) {
        if (mutant && strcmp(mutant, m.name) == 0)
            r.mutant = m.mutant;
    }
}

bool endsWith(const char* text, const char* end)
{
    const size_t a = strlen(text), b = strlen(end);
    return a >= b && strcmp(text + a - b, end) == 0;
}

// A result sheet's path: OutputDir/result/NAME.PDF.
bool isSheetPath(const char* absolute)
{
    const char* slash = strrchr(absolute, '/');
    return slash && slash - absolute >= 7 && strncmp(slash - 7, "/result", 7) == 0 && endsWith(absolute, ".PDF");
}

// Saves and restores errno around the recorder's own work.
struct ErrnoKeeper
{
    // Taken when the object is made, so it has to be made after the real call and before any work
    // that could change errno; the caller then sees the real call's value.
    int saved = errno;
    ~ErrnoKeeper() { errno = saved; }
};

void logLine(const char* format, ...)
{
    // Room for the longest records, rename and link, which carry two paths of less than PATH_MAX
    // each.
    char line[3 * PATH_MAX];
    va_list args;
    va_start(args, format);
    // vsnprintf returns the length the whole line would need, not what it stored, so the length
    // written below is capped at the buffer less its terminator.
    const int n = vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n > 0)
        rawWrite(recorder().traceFd, line, size_t(n) < sizeof line ? size_t(n) : sizeof line - 1);
}

// The absolute path of `path` as seen from dirfd, without resolving its last part (which may not
// exist yet or be a link). Empty when it cannot be made.
bool absolutePath(int dirfd, const char* path, char* out)
{
    if (!path)
        return false;
    char base[PATH_MAX];
    if (path[0] == '/') {
        // An empty base marks a path that is already absolute, so the join below uses it alone.
        base[0] = 0;
    } else if (dirfd == AT_FDCWD) {
        if (!getcwd(base, sizeof base))
            return false;
    } else {
        char link[64];
        // The kernel shows each open descriptor as a link under /proc/self/fd, and reading it
        // gives the path of the folder behind dirfd.
        snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
        const ssize_t n = readlink(link, base, sizeof base - 1);
        if (n < 0)
            return false;
        // readlink() does not end the string; the size passed above leaves one byte for this.
        base[n] = 0;
    }
    char joined[2 * PATH_MAX];
    if (base[0])
        snprintf(joined, sizeof joined, "%s/%s", base, path);
    else
        snprintf(joined, sizeof joined, "%s", path);
    // The folder part resolved (links and "..", as the system does), the last part kept.
    char* slash = strrchr(joined, '/');
    // There is a slash to find, as the joined text starts with one: either the path was absolute
    // or the base is. With the base /w/rec and the path a/../b.txt, the folder part /w/rec/a/..
    // resolves to /w/rec, the last part is b.txt and the result is /w/rec/b.txt.
    const char* last = slash + 1;
    char folder[PATH_MAX];
    if (slash == joined) {
        // For a name directly under the root, cutting at the slash would leave an empty string,
        // which realpath() refuses.
        strcpy(folder, "/");
    } else {
        *slash = 0;
        if (!realpath(joined, folder))
            return false;
    }
    // These endings name a folder rather than an entry in one, so keeping them would spoil the
    // prefix comparison. They are resolved whole: /w/rec/sub/.. becomes /w/rec.
    if (strcmp(last, ".") == 0 || strcmp(last, "..") == 0 || !*last) {
        char whole[2 * PATH_MAX];
        snprintf(whole, sizeof whole, "%s/%s", folder, last);
        return realpath(whole, out) != nullptr;
    }
    // The 2 is for the slash between the parts and the terminator; a longer result is refused
    // rather than cut short.
    if (strlen(folder) + strlen(last) + 2 > PATH_MAX)
        return false;
    // The root already ends in a slash, so it is joined separately to avoid a double one.
    const int n = strcmp(folder, "/") == 0 ? snprintf(out, PATH_MAX, "/%s", last)
                                           : snprintf(out, PATH_MAX, "%s/%s", folder, last);
    return n > 0 && n < PATH_MAX;
}

// The character after the prefix must end the path or be a slash. With the folder /w/rec, both
// /w/rec and /w/rec/a match, but /w/record does not.
bool underFolder(const char* absolute)
{
    const Recorder& r = recorder();
    return strncmp(absolute, r.folder, r.folderLength) == 0 &&
           (absolute[r.folderLength] == 0 || absolute[r.folderLength] == '/');
}

// Whether the call's path lies under the folder; its absolute form in out.
bool watched(int dirfd, const char* path, char* out)
{
    setUp();
    // Checked before any path work, so out may be left unset when the answer is false; callers
    // read it only after a true.
    if (!recorder().enabled)
        return false;
    return absolutePath(dirfd, path, out) && underFolder(out);
}

// The range test comes before the table is read, so a negative or very large descriptor is just
// untracked and the real call reports its own error.
bool trackedFd(int fd)
{
    setUp();
    const Recorder& r = recorder();
    return r.enabled && fd >= 0 && fd < maxFds && r.tracked[fd];
}

// Writes the header and then the bytes as two separate writes with no newline after the data, so
// the caller must hold the lock or another record could fall between them. Five bytes at offset 10
// on descriptor 7 give the fields write, 7, 10 and 5, then those five bytes.
void logBytes(int fd, off_t offset, const void* data, size_t size)
{
    logLine("write\t%d\t%lld\t%zu\n", fd, static_cast<long long>(offset), size);
    rawWrite(recorder().traceFd, data, size);
}

int openCommon(int dirfd, const char* path, int flags, mode_t mode, int (*call)(int, const char*, int, ...))
{
    char absolute[PATH_MAX];
    if (!watched(dirfd, path, absolute))
        return call(dirfd, path, flags, mode);
    std::lock_guard<std::recursive_mutex> guard(recorder().lock);
    struct stat before;
    const bool existed = ::fstatat(AT_FDCWD, absolute, &before, AT_SYMLINK_NOFOLLOW) == 0;
    const int fd = call(dirfd, path, flags, mode);
    if (fd < 0)
        return fd;
    ErrnoKeeper keep;
    if (fd < maxFds) {
        Recorder& r = recorder();
        r.tracked[fd] = true;
        r.journal[fd] = endsWith(absolute, ".journal") && strstr(absolute, "/journal/");
        r.queueFolder[fd] = endsWith(absolute, "/register-queue");
        r.answerWritten[fd] = false;
        if ((flags & O_TMPFILE) == O_TMPFILE) {
            logLine("tmpfile\t%d\t%s\n", fd, absolute);
        } else {
            struct stat after;
            const bool isDir = ::fstat(fd, &after) == 0 && S_ISDIR(after.st_mode);
            const bool created = !existed && (flags & O_CREAT);
            const bool truncated = existed && (flags & O_TRUNC) && !isDir && (flags & O_ACCMODE) != O_RDONLY;
            logLine("open\t%d\t%s\t%d\t%d\t%d\n", fd, absolute, created ? 1 : 0, truncated ? 1 : 0,
                    isDir ? 1 : 0);
        }
    }
    return fd;
}

// The mode argument is passed only when the flags can create a file; reading it in other cases
// would fetch an argument that is not there.
mode_t modeOf(int flags, va_list args)
{
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE)
        return static_cast<mode_t>(va_arg(args, int));
    return 0;
}

// Every open variant ends here, as open(path) is the same as openat() with AT_FDCWD. It is
// variadic to match the pointer type openCommon() takes; the mode always passed there is dropped
// by modeOf() when the flags do not call for it.
int openAtReal(int dirfd, const char* path, int flags, ...)
{
    static auto fn = real<int (*)(int, const char*, int, ...)>("openat");
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    return fn(dirfd, path, flags, mode);
}

// The offset a write through fd just ended at.
off_t offsetNow(int fd)
{
    return ::lseek(fd, 0, SEEK_CUR);
}

// Shared by unlink, rmdir and mkdir, whose records hold just the operation and one path. The given
// function must return 0 on success, as only then is a record written.
int pathCall(const char* op, int dirfd, const char* path, int (*call)(int, const char*))
{
    char absolute[PATH_MAX];
    if (!watched(dirfd, path, absolute))
        return call(dirfd, path);
    std::lock_guard<std::recursive_mutex> guard(recorder().lock);
    const int rc = call(dirfd, path);
    if (rc == 0) {
        ErrnoKeeper keep;
        logLine("%s\t%s\n", op, absolute);
    }
    return rc;
}

void trackDup(int from, int to)
{
    if (to >= 0 && to < maxFds && trackedFd(from)) {
        ErrnoKeeper keep;
        Recorder& r = recorder();
        r.tracked[to] = true;
        r.journal[to] = r.journal[from];
        r.queueFolder[to] = r.queueFolder[from];
        r.answerWritten[to] = r.answerWritten[from];
        logLine("dup\t%d\t%d\n", from, to);
    } else if (to >= 0 && to < maxFds && recorder().enabled && recorder().tracked[to]) {
        // dup2 over a tracked descriptor closes it.
        ErrnoKeeper keep;
        recorder().tracked[to] = false;
        logLine("close\t%d\n", to);
    }
}

} // namespace

extern "C" {

// The mode has to be fetched here, because a variable argument list cannot be passed on as it
// stands.
int open(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    return openCommon(AT_FDCWD, path, flags, mode, openAtReal);
}

// Programs built for 64-bit file offsets may call the names ending in 64, so these need overrides
// of their own.
int open64(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    return openCommon(AT_FDCWD, path, flags, mode, openAtReal);
}

int openat(int dirfd, const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    return openCommon(dirfd, path, flags, mode, openAtReal);
}

int openat64(int dirfd, const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    return openCommon(dirfd, path, flags, mode, openAtReal);
}

// The checked forms the compiler puts in for open calls with fortification.
int __open_2(const char* path, int flags)
{
    // These forms take no mode argument, so 0 is passed.
    return openCommon(AT_FDCWD, path, flags, 0, openAtReal);
}
int __open64_2(const char* path, int flags)
{
    return openCommon(AT_FDCWD, path, flags, 0, openAtReal);
}
int __openat_2(int dirfd, const char* path, int flags)
{
    return openCommon(dirfd, path, flags, 0, openAtReal);
}
int __openat64_2(int dirfd, const char* path, int flags)
{
    return openCommon(dirfd, path, flags, 0, openAtReal);
}

int creat(const char* path, mode_t mode)
{
    // creat() is defined as open() with exactly these flags.
    return openCommon(AT_FDCWD, path, O_WRONLY | O_CREAT | O_TRUNC, mode, openAtReal);
}
int creat64(const char* path, mode_t mode)
{
    return openCommon(AT_FDCWD, path, O_WRONLY | O_CREAT | O_TRUNC, mode, openAtReal);
}

int close(int fd)
{
    static auto fn = real<int (*)(int)>("close");
    if (!trackedFd(fd))
        return fn(fd);
    std::lock_guard<std::recursive_mutex> guard(recorder().lock);
    // Cleared before the real close frees the number. Otherwise another thread could be given the
    // same number for a file outside the folder and have its calls recorded for a moment.
    recorder().tracked[fd] = false;
    {
        ErrnoKeeper keep;
        logLine("close\t%d\n", fd);
    }
    return fn(fd);
}

int dup(int fd)
{
    static auto fn = real<int (*)(int)>("dup");
    if (!trackedFd(fd))
        return fn(fd);
    std::lock_guard<std::recursive_mutex> guard(recorder().lock);
    const int to = fn(fd);
    trackDup(fd, to);
    return to;
}

int dup2(int fd, int to)
{
    static auto fn = real<int (*)(int, int)>("dup2");
    // Needed because enabled is read directly below, without trackedFd() to set things up first.
    setUp();
    if (!recorder().enabled)
        return fn(fd, to);
    // Taken even when the source is untracked, since the target may be a tracked descriptor that
    // this call closes.
    std::lock_guard<std::recursive_mutex> guard(recorder().lock);
    const int rc = fn(fd, to);
    // dup2() onto the same number changes nothing, so it leaves no record.
    if (rc >= 0 && fd != to)
        trackDup(fd, rc);
    return rc;
}

int dup3(int fd, int to, int flags)
{
    static auto fn = real<int (*)(int, int, int)>("dup3");
    setUp();
    if (!recorder().enabled)
        return fn(fd, to, flags);
    std::lock_guard<std::recursive_mutex> guard(recorder().lock);
    const int rc = fn(fd, to, flags);
    // No test for equal numbers is needed, as dup3() fails when they are the same.
    if (rc >= 0)
        trackDup(fd, rc);
    return rc;
}

int fcntl(int fd, int command, ...)
{
    static auto fn = real<int (*)(int, int, ...)>("fcntl");
    va_list args;
    va_start(args, command);
    // Every command takes at most one argument, an int or a pointer; a long carries either.
    const long argument = va_arg(args, long);
    va_end(args);
    // Only these two commands make a new descriptor; the others pass straight through, as does any
    // command on an untracked descriptor.
    if ((command != F_DUPFD && command != F_DUPFD_CLOEXEC) || !trackedFd(fd))
        return fn(fd, command, argument);
    std::lock_guard<std::recursive_mutex> guard(recorder().lock);
    const int to = fn(fd, command, argument);
    trackDup(fd, to);
    return to;
}
int fcntl64(int fd, int command, ...)
{
    static auto fn = real<int (*)(int, int, ...)>("fcntl64");
    va_list args;
    va_start(args, command);
    const long argument = va_arg(args, long);
    va_end(args);
    if ((command != F_DUPFD && command != F_DUPFD_CLOEXEC) || !trackedFd(fd))
        return fn(fd, command, argument);
    std::lock_guard<std::recursive_mutex> guard(recorder().lock);
    const int to = fn(fd, command, argument);
    trackDup(fd, to);
    return to;
}

ssize_t write(int fd, const void* data, size_t size)
{
    static auto fn = real<ssize_t (*)(int, const void*, size_t)>("write");
    if (!trackedFd(fd))
        return fn(fd, data, size);
    std::lock_guard<std::recursive_mutex> guard(recorder().lock);
    Recorder& r = recorder();
    if (r.journal[fd]) {
        r.answerWritten[fd] = memmem(data, size, "\"type\":\"answer\"", 15) != nullptr;
        // The mutant's sync comes before its record: what the record's own sync would have kept
        // waits for the next record.
        if (r.mutant == Mutant::SyncBeforeWrite) {
            ErrnoKeeper keep;
            logLine("fdatasync\t%d\n", fd);
        }
    }
    const ssize_t n = fn(fd, data, size);
    if (n > 0) {
        ErrnoKeeper keep;
        logBytes(fd, offsetNow(fd) - n, data, size_t(n));
    }
    return n;
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset)
{
    static auto fn = real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    if (!trackedFd(fd))
        return fn(fd, data, size, offset);
    std::lock_guard<std::recursive_mutex> guard(recorder().lock);
    const ssize_t n = fn(fd, data, size, offset);
    if (n > 0) {
        ErrnoKeeper keep;
        // The caller's offset is used, as pwrite() does not move the file position and offsetNow()
        // would be unrelated to it.
        logBytes(fd, offset, data, size_t(n));
    }
    return n;
}

ssize_t pwrite64(int fd, const void* data, size_t size, off_t offset)
{
    static auto fn = real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite64");
    if (!trackedFd(fd))
        return fn(fd, data, size, offset);
    std::lock_guard<std::recursive_mutex> guard(recorder().lock);
    const ssize_t n = fn(fd, data, size, offset);
    if (n > 0) {
        ErrnoKeeper keep;
        logBytes(fd, offset, data, size_t(n));
    }
    return n;
}

namespace {
// Breaks one gathered write into a record for each buffer that reached the file. With buffers of 4
// and 6 bytes and 7 written at offset 100, it logs 4 bytes at 100 and 3 at 104. The caller holds
// the lock and passes a positive count.
void logVector(int fd, off_t offset, const struct iovec* vector, int count, ssize_t written)
{
    ErrnoKeeper keep;
    size_t left = size_t(written);
    for (int i = 0; i < count && left > 0; ++i) {
        const size_t part = vector[i].iov_len < left ? vector[i].iov_len : left;
        if (part > 0)
            logBytes(fd, offset, vector[i].iov_base, part);
        offset += off_t(part);
        left -= part;
    }
}
} // namespace

ssize_t writev(int fd, const struct iovec* vector, int count)
{
    static auto fn = real<ssize_t (*)(int, const struct iovec*, int)>("writev");
    if (!trackedFd(fd))
        return fn(fd, vector, count);
    std::lock_guard<std::recursive_mutex> guard(recorder().lock);
    const ssize_t n = fn(fd, vector, count);
    // The end position less the total gives the start of the first buffer; logVector() moves on
    // from there.
    if (n > 0)
        logVector(fd, offsetNow(fd) - n, vector, count, n);
    return n;
}

ssize_t pwritev(int fd, const struct iovec* vector, int count, off_t offset)
{
    static auto fn = real<ssize_t (*)(int, const struct iovec*, int, off_t)>("pwritev");
    if (!trackedFd(fd))
        return fn(fd, vector, count, offset);
    std::lock_guard<std::recursive_mutex> guard(recorder().lock);
    const ssize_t n = fn(fd, vector, count, offset);
    if (n > 0)
        logVector(fd, offset, vector, count, n);
    return n;
}

ssize_t pwritev64(int fd, const struct iovec* vector, int count, off_t offset)
{
    static auto fn = real<ssize_t (*)(int, const struct iovec*, int, off_t)>("pwritev64");
    if (!trackedFd(fd))
        return fn(fd, vector, count, offset);
    std::lock_guard<std::recursive_mutex> guard(recorder().lock);
    const ssize_t n = fn(fd, vector, count, offset);
    if (n > 0)
        logVector(fd, offset, vector, count, n);
    return n;
}

int ftruncate(int fd, off_t size)
{
    static auto fn = real<int (*)(int, off_t)>("ftruncate");
    if (!trackedFd(fd))
        return fn(fd, size);
    std::lock_guard<std::recursive_mutex> guard(recorder().lock);
    const int rc = fn(fd, size);
    if (rc == 0) {
        ErrnoKeeper keep;
        logLine("ftruncate\t%d\t%lld\n", fd, static_cast<long long>(size));
    }
    return rc;
}
int ftruncate64(int fd, off_t size)
{
    static auto fn = real<int (*)(int, off_t)>("ftruncate64");
    if (!trackedFd(fd))
        return fn(fd, size);
    std::lock_guard<std::recursive_mutex> guard(recorder().lock);
    const int rc = fn(fd, size);
    if (rc == 0) {
        ErrnoKeeper keep;
        // Logged under the same name as ftruncate(), so a reader of the trace has one operation to
        // handle.
        logLine("ftruncate\t%d\t%lld\n", fd, static_cast<long long>(size));
    }
    return rc;
}

int truncate(const char* path, off_t size)
{
    static auto fn = real<int (*)(const char*, off_t)>("truncate");
    char absolute[PATH_MAX];
    if (!watched(AT_FDCWD, path, absolute))
        return fn(path, size);
    std::lock_guard<std::recursive_mutex> guard(recorder().lock);
    const int rc = fn(path, size);
    if (rc == 0) {
        ErrnoKeeper keep;
        logLine("truncate\t%s\t%lld\n", absolute, static_cast<long long>(size));
    }
    return rc;
}
// Goes through the override above, which does the check and the record.
int truncate64(const char* path, off_t size)
{
    return truncate(path, size);
}

namespace {
// Serves all three rename calls, as renameat2() with flags 0 behaves like the older ones. It is
// recorded if either end is under the folder, and a dash stands for the end outside: moving
// /w/rec/a out gives the fields rename, /w/rec/a and a dash.
int renameCommon(int fromDir, const char* from, int toDir, const char* to, unsigned flags)
{
    static auto fn = real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    char a[PATH_MAX], b[PATH_MAX];
    const bool watchedFrom = watched(fromDir, from, a);
    const bool watchedTo = watched(toDir, to, b);
    if (!watchedFrom && !watchedTo)
        return fn(fromDir, from, toDir, to, flags);
    std::lock_guard<std::recursive_mutex> guard(recorder().lock);
    const int rc = fn(fromDir, from, toDir, to, flags);
    if (rc == 0) {
        ErrnoKeeper keep;
        // A file moved in from outside is a new file whose content the trace does not hold.
        logLine("rename\t%s\t%s\n", watchedFrom ? a : "-", watchedTo ? b : "-");
    }
    return rc;
}
} // namespace

namespace {
// The sheet-in-place mutant: the bytes of `source` written over `target` (truncated first), then
// synced, as a program that does not save whole would.
int writeInPlace(const char* source, const char* target)
{
    std::string bytes;
    static auto readFn = real<ssize_t (*)(int, void*, size_t)>("read");
    const int in = open(source, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return -1;
    char buffer[65536];
    for (ssize_t n; (n = readFn(in, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, size_t(n));
    close(in);
    const int out = open(target, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0)
        return -1;
    // In pieces, as a writer streaming its output does.
    for (size_t at = 0; at < bytes.size(); at += 4096)
        write(out, bytes.data() + at, bytes.size() - at < 4096 ? bytes.size() - at : 4096);
    fdatasync(out);
    close(out);
    return 0;
}

bool sheetInPlace(int toDir, const char* to, char* absolute)
{
    return recorder().mutant == Mutant::SheetInPlace && watched(toDir, to, absolute) && isSheetPath(absolute);
}
} // namespace

int rename(const char* from, const char* to)
{
    char target[PATH_MAX];
    if (sheetInPlace(AT_FDCWD, to, target)) {
        std::lock_guard<std::recursive_mutex> guard(recorder().lock);
        if (writeInPlace(from, target) != 0)
            return -1;
        return unlink(from);
    }
    return renameCommon(AT_FDCWD, from, AT_FDCWD, to, 0);
}
int renameat(int fromDir, const char* from, int toDir, const char* to)
{
    char source[PATH_MAX], target[PATH_MAX];
    if (sheetInPlace(toDir, to, target) && absolutePath(fromDir, from, source))
        return rename(source, target);
    return renameCommon(fromDir, from, toDir, to, 0);
}
int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags)
{
    char source[PATH_MAX], target[PATH_MAX];
    if (sheetInPlace(toDir, to, target) && absolutePath(fromDir, from, source))
        return rename(source, target);
    return renameCommon(fromDir, from, toDir, to, flags);
}

int link(const char* from, const char* to)
{
    static auto fn = real<int (*)(const char*, const char*)>("link");
    char a[PATH_MAX], b[PATH_MAX];
    // Only the new name decides, since a link made outside the folder adds no entry inside it.
    if (!watched(AT_FDCWD, to, b))
        return fn(from, to);
    std::lock_guard<std::recursive_mutex> guard(recorder().lock);
    const int rc = fn(from, to);
    if (rc == 0) {
        ErrnoKeeper keep;
        // The source can still be looked up after the call, as linking leaves the old name in
        // place.
        logLine("link\t%s\t%s\n", watched(AT_FDCWD, from, a) ? a : "-", b);
    }
    return rc;
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags)
{
    static auto fn = real<int (*)(int, const char*, int, const char*, int)>("linkat");
    char a[PATH_MAX], b[PATH_MAX];
    if (!watched(toDir, to, b))
        return fn(fromDir, from, toDir, to, flags);
    std::lock_guard<std::recursive_mutex> guard(recorder().lock);
    if (sheetInPlace(toDir, to, b)) {
        char source[64];
        if ((flags & AT_EMPTY_PATH) && !*from)
            snprintf(source, sizeof source, "/proc/self/fd/%d", fromDir);
        else
            snprintf(source, sizeof source, "%s", from);
        return writeInPlace(source, b);
    }
    const int rc = fn(fromDir, from, toDir, to, flags);
    if (rc == 0) {
        ErrnoKeeper keep;
        int fd = -1;
        // An unnamed file given its name: through /proc/self/fd/N, or AT_EMPTY_PATH on N.
        if ((flags & AT_EMPTY_PATH) && !*from)
            fd = fromDir;
        else if (sscanf(from, "/proc/self/fd/%d", &fd) != 1)
            fd = -1;
        if (fd >= 0 && trackedFd(fd))
            logLine("linkfd\t%d\t%s\n", fd, b);
        else
            logLine("link\t%s\t%s\n", watched(fromDir, from, a) ? a : "-", b);
    }
    return rc;
}

namespace {
// Fits unlinkat() to the two-argument form pathCall() takes; the choice between file and folder is
// made by which of these two functions is passed.
int unlinkAtReal(int dirfd, const char* path)
{
    static auto fn = real<int (*)(int, const char*, int)>("unlinkat");
    return fn(dirfd, path, 0);
}
int rmdirAtReal(int dirfd, const char* path)
{
    static auto fn = real<int (*)(int, const char*, int)>("unlinkat");
    return fn(dirfd, path, AT_REMOVEDIR);
}
} // namespace

int unlink(const char* path)
{
    return pathCall("unlink", AT_FDCWD, path, unlinkAtReal);
}
int rmdir(const char* path)
{
    return pathCall("rmdir", AT_FDCWD, path, rmdirAtReal);
}
int unlinkat(int dirfd, const char* path, int flags)
{
    return pathCall((flags & AT_REMOVEDIR) ? "rmdir" : "unlink", dirfd, path,
                    (flags & AT_REMOVEDIR) ? rmdirAtReal : unlinkAtReal);
}

namespace {
// Carries the mode to mkdirAtReal(), because the function type pathCall() takes has no place for
// it. It may be set and read only with the lock held, or two threads could swap their modes.
mode_t mkdirMode = 0777;
int mkdirAtReal(int dirfd, const char* path)
{
    static auto fn = real<int (*)(int, const char*, mode_t)>("mkdirat");
    return fn(dirfd, path, mkdirMode);
}
} // namespace

int mkdir(const char* path, mode_t mode)
{
    // Taken before the mode is stored and kept until the folder is made, whether or not the path
    // is watched.
    std::lock_guard<std::recursive_mutex> guard(recorder().lock);
    mkdirMode = mode;
    return pathCall("mkdir", AT_FDCWD, path, mkdirAtReal);
}
int mkdirat(int dirfd, const char* path, mode_t mode)
{
    std::lock_guard<std::recursive_mutex> guard(recorder().lock);
    mkdirMode = mode;
    return pathCall("mkdir", dirfd, path, mkdirAtReal);
}

namespace {
// A sync as the mutant makes it: 0 when it is the real one, 1 when it is not made (it returns 0
// unrecorded), -1 when it fails.
int mutantSync(int fd)
{
    const Recorder& r = recorder();
    switch (r.mutant) {
    case Mutant::UnsyncedAnswer:
        return r.journal[fd] && r.answerWritten[fd] ? 1 : 0;
    case Mutant::SyncBeforeWrite:
        return r.journal[fd] ? 1 : 0;
    case Mutant::QueueUnsynced:
        return r.queueFolder[fd] ? 1 : 0;
    case Mutant::QueueSyncFails:
        return r.queueFolder[fd] ? -1 : 0;
    default:
        return 0;
    }
}

int syncCommon(const char* op, int fd, int (*fn)(int))
{
    if (!trackedFd(fd))
        return fn(fd);
    std::lock_guard<std::recursive_mutex> guard(recorder().lock);
    const int mutant = mutantSync(fd);
    if (mutant != 0) {
        if (mutant > 0)
            return 0;
        errno = EIO;
        return -1;
    }
    const int rc = fn(fd);
    if (rc == 0) {
        ErrnoKeeper keep;
        logLine("%s\t%d\n", op, fd);
    }
    return rc;
}
} // namespace

int fsync(int fd)
{
    static auto fn = real<int (*)(int)>("fsync");
    return syncCommon("fsync", fd, fn);
}

int fdatasync(int fd)
{
    static auto fn = real<int (*)(int)>("fdatasync");
    return syncCommon("fdatasync", fd, fn);
}

int sync_file_range(int fd, off64_t offset, off64_t size, unsigned int flags)
{
    static auto fn = real<int (*)(int, off64_t, off64_t, unsigned int)>("sync_file_range");
    if (!trackedFd(fd))
        return fn(fd, offset, size, flags);
    std::lock_guard<std::recursive_mutex> guard(recorder().lock);
    const int rc = fn(fd, offset, size, flags);
    // Without this flag the call can return before the data has been written out, so it proves
    // nothing and is not logged. The record names the descriptor but not the range.
    if (rc == 0 && (flags & SYNC_FILE_RANGE_WAIT_AFTER)) {
        ErrnoKeeper keep;
        logLine("syncrange\t%d\n", fd);
    }
    return rc;
}

// A moment the program under test names, in the trace between the calls around it.
void kevo_record_mark(const char* text)
{
    setUp();
    if (!recorder().enabled)
        return;
    std::lock_guard<std::recursive_mutex> guard(recorder().lock);
    ErrnoKeeper keep;
    logLine("mark\t%s\n", text);
}

// The memory-journal mutant: SQLite asked for its write-ahead log keeps its journal in memory.
// (Qt's driver prepares its statements as UTF-16.)
int sqlite3_prepare16_v2(void* db, const void* sql, int bytes, void** statement, const void** tail)
{
    using Prepare = int (*)(void*, const void*, int, void**, const void**);
    // The library comes with Qt's driver, loaded into a scope of its own, past RTLD_NEXT's reach.
    static auto fn = [] {
        auto next = real<Prepare>("sqlite3_prepare16_v2");
        if (!next) {
            void* library = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_NOLOAD);
            next = library ? reinterpret_cast<Prepare>(dlsym(library, "sqlite3_prepare16_v2")) : nullptr;
        }
        return next;
    }();
    setUp();
    static const char16_t wal[] = u"PRAGMA journal_mode=WAL";
    static const char16_t memory[] = u"PRAGMA journal_mode=MEMORY";
    const size_t walBytes = sizeof wal - sizeof(char16_t);
    if (recorder().mutant == Mutant::MemoryJournal && sql && (bytes < 0 || size_t(bytes) >= walBytes) &&
        memcmp(sql, wal, walBytes) == 0)
        return fn(db, memory, int(sizeof memory), statement, tail);
    return fn(db, sql, bytes, statement, tail);
}

} // extern "C"
