/* Counts the buffer swaps of the process it is preloaded into (LD_PRELOAD): eglSwapBuffers,
 * glXSwapBuffers (Qt's own GL composition of a window on X11), and the frames that a program
 * without GL reports itself through swap_counter_frame_shown(). At exit it
 * appends one line of figures to the file named by $SWAP_COUNTER_OUT, a JSON object with the
 * fields
 *
 *   pid comm start swaps failed first_swap_ms last_swap_ms wall_ms
 *   cpu_first_swap_ms cpu_last_swap_ms cpu_user_ms cpu_sys_ms maxrss_kib
 *   sample_ms pss_kib private_dirty_kib
 *
 * (comm and start strings, the others numbers; -1 for a time or size never taken).
 *
 * Every *_ms time is counted from the process start: the CLOCK_BOOTTIME value in
 * $SWAP_COUNTER_START_NS when a launcher put it there just before exec (start "launcher"),
 * otherwise the start time in /proc/self/stat ("proc", 1/CLK_TCK resolution), otherwise
 * this library's constructor ("constructor"). cpu_*_swap_ms are the process CPU time
 * (all threads) right after the first and the last successful swap; cpu_user_ms, cpu_sys_ms
 * and maxrss_kib come from getrusage(RUSAGE_SELF) at exit. pss_kib and private_dirty_kib are
 * the process's proportional set size and its private dirty memory (/proc/self/smaps_rollup),
 * read right after the first swap at or after $SWAP_COUNTER_SAMPLE_MS from the start (default
 * 4000), when the start is over and the frames run, or else at exit; sample_ms says when.
 *
 * The line is written by a destructor, so it is there after a normal exit (return from main,
 * exit()); a process killed by a signal it does not handle leaves none.
 *
 * With $SWAP_COUNTER_MARKS_MS, a list of up to four times from the start ("2000,8000"), it also
 * appends a line at the first successful swap at or after each of them, right after that swap,
 * so that a program ended by a signal leaves them too:
 *
 *   pid mark ms swaps cpu_ms pss_kib private_dirty_kib peer_cpu_ms dirty_kib threads
 *
 * mark is the mark's number from 0, ms the time since the start, swaps the successful swaps so
 * far, cpu_ms the process CPU time (all threads), pss_kib and private_dirty_kib as above, then;
 * peer_cpu_ms the CPU time of the process $SWAP_COUNTER_PEER_PID (all its threads; -1 without
 * one), the compositor the program draws for; dirty_kib the private dirty memory by the kind of
 * mapping (heap, anonymous, buffers, files: see DirtyByKind); threads one object for each thread of
 * the process: tid, comm, cpu_ms (its run time, /proc/self/task/TID/schedstat) and wakeups (its
 * voluntary context switches: the times it went to sleep and had to be woken). Between two
 * marks these give the figures of the frames drawn in between, start and end excluded. */
#define _GNU_SOURCE
#include <EGL/egl.h>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

typedef EGLBoolean (*SwapFunction)(EGLDisplay, EGLSurface);

static SwapFunction realSwap;
static long long startNs;
static const char* startSource = "constructor";
static char outputPath[4096];

static unsigned long long swaps;
static unsigned long long failedSwaps;
static long long firstSwapNs = -1;
static long long lastSwapNs = -1;
static long long firstSwapCpuNs = -1;
static long long lastSwapCpuNs = -1;

static long long sampleAfterNs = 4000LL * 1000000LL;
static long long sampleNs = -1;
static long pssKib = -1;
static long privateDirtyKib = -1;

static long long NowNs(clockid_t clock) {
    struct timespec t;
    clock_gettime(clock, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

/* Field 22 of /proc/self/stat, the start time in clock ticks since boot, in nanoseconds on
 * the CLOCK_BOOTTIME scale; -1 when it cannot be read. */
static long long ProcStartNs(void) {
    char text[2048];
    const int fd = open("/proc/self/stat", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    const ssize_t length = read(fd, text, sizeof text - 1);
    close(fd);
    if (length <= 0) return -1;
    text[length] = '\0';
    /* The command name (field 2) may hold spaces and parentheses: fields 3 on follow the last ')'.
     */
    char* p = strrchr(text, ')');
    if (p == NULL) return -1;
    ++p;
    for (int field = 3; field < 22; ++field) {
        while (*p == ' ') ++p;
        while (*p != ' ' && *p != '\0') ++p;
    }
    char* end = NULL;
    const unsigned long long ticks = strtoull(p, &end, 10);
    const long perSecond = sysconf(_SC_CLK_TCK);
    if (end == p || perSecond <= 0) return -1;
    return (long long)(ticks * (1000000000ULL / (unsigned long long)perSecond));
}

/* Pss and Private_Dirty of /proc/self/smaps_rollup, in KiB, and when they were read. */
static void SampleMemory(long long now) {
    char text[4096];
    const int fd = open("/proc/self/smaps_rollup", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    const ssize_t length = read(fd, text, sizeof text - 1);
    close(fd);
    if (length <= 0) return;
    text[length] = '\0';
    const char* pss = strstr(text, "\nPss:");
    const char* dirty = strstr(text, "\nPrivate_Dirty:");
    if (pss == NULL || dirty == NULL) return;
    pssKib = strtol(pss + strlen("\nPss:"), NULL, 10);
    privateDirtyKib = strtol(dirty + strlen("\nPrivate_Dirty:"), NULL, 10);
    sampleNs = now;
}

static void ReadMarks(void);

__attribute__((constructor)) static void SwapCounterStart(void) {
    const long long now = NowNs(CLOCK_BOOTTIME);
    startNs = now;
    const char* given = getenv("SWAP_COUNTER_START_NS");
    char* end = NULL;
    const long long fromLauncher = given ? strtoll(given, &end, 10) : 0;
    if (given && end != given && *end == '\0' && fromLauncher > 0 && fromLauncher <= now) {
        startNs = fromLauncher;
        startSource = "launcher";
    } else {
        const long long fromProc = ProcStartNs();
        if (fromProc > 0 && fromProc <= now) {
            startNs = fromProc;
            startSource = "proc";
        }
    }
    const char* sampleAt = getenv("SWAP_COUNTER_SAMPLE_MS");
    if (sampleAt != NULL) {
        char* sampleEnd = NULL;
        const long long ms = strtoll(sampleAt, &sampleEnd, 10);
        if (sampleEnd != sampleAt && *sampleEnd == '\0' && ms >= 0) sampleAfterNs = ms * 1000000LL;
    }
    const char* path = getenv("SWAP_COUNTER_OUT");
    if (path && strlen(path) < sizeof outputPath) strcpy(outputPath, path);
    ReadMarks();
}

static double SinceStartMs(long long ns) { return ns < 0 ? -1.0 : (double)(ns - startNs) / 1e6; }
static double Ms(long long ns) { return ns < 0 ? -1.0 : (double)ns / 1e6; }

/* The marks of $SWAP_COUNTER_MARKS_MS, in nanoseconds from the start; the next one to take. */
enum { MaxMarks = 4 };
static long long marksNs[MaxMarks];
static int markCount;
static int nextMark;
static int peerPid = -1;

static void ReadMarks(void) {
    const char* text = getenv("SWAP_COUNTER_MARKS_MS");
    while (text != NULL && *text != '\0' && markCount < MaxMarks) {
        char* end = NULL;
        const long long ms = strtoll(text, &end, 10);
        if (end == text || ms < 0) break;
        marksNs[markCount++] = ms * 1000000LL;
        text = *end == ',' ? end + 1 : end;
        if (*end != ',') break;
    }
    const char* peer = getenv("SWAP_COUNTER_PEER_PID");
    if (peer != NULL && *peer != '\0') peerPid = atoi(peer);
}

/* A small file of /proc read whole into text (at most size - 1 bytes); its length, or -1. */
static ssize_t ReadSmall(const char* path, char* text, size_t size) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    const ssize_t length = read(fd, text, size - 1);
    close(fd);
    text[length > 0 ? length : 0] = '\0';
    return length;
}

/* The run time of one thread in nanoseconds (the first field of its schedstat); -1 for none. */
static long long TaskRunNs(const char* task) {
    char path[352];
    char text[128];
    snprintf(path, sizeof path, "%s/schedstat", task);
    if (ReadSmall(path, text, sizeof text) <= 0) return -1;
    return strtoll(text, NULL, 10);
}

/* The run time of all threads of a process, in nanoseconds; -1 where it cannot be read. */
static long long ProcessRunNs(int pid) {
    char folder[64];
    snprintf(folder, sizeof folder, "/proc/%d/task", pid);
    DIR* tasks = opendir(folder);
    if (tasks == NULL) return -1;
    long long total = 0;
    for (struct dirent* entry; (entry = readdir(tasks)) != NULL;) {
        if (entry->d_name[0] == '.') continue;
        char task[320];
        snprintf(task, sizeof task, "%s/%s", folder, entry->d_name);
        const long long ns = TaskRunNs(task);
        if (ns > 0) total += ns;
    }
    closedir(tasks);
    return total;
}

/* text as the contents of a JSON string, in ASCII, into out (of size bytes, at least 7). */
static void JsonText(const char* text, char* out, size_t size) {
    size_t used = 0;
    for (const unsigned char* c = (const unsigned char*)text; *c && used + 7 < size; ++c) {
        if (*c == '"' || *c == '\\') {
            out[used++] = '\\';
            out[used++] = (char)*c;
        } else if (*c < 0x20 || *c >= 0x7f) {
            used += (size_t)snprintf(out + used, size - used, "\\u%04x", *c);
        } else {
            out[used++] = (char)*c;
        }
    }
    out[used] = '\0';
}

static void AppendLine(const char* line, size_t length) {
    const int fd = open(outputPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    /* One write with O_APPEND: lines of concurrent processes do not mix. */
    if (write(fd, line, length) < 0) { /* a figure lost; nothing to do about it */
    }
    close(fd);
}

/* Private_Dirty of /proc/self/smaps in KiB by the kind of mapping: the heap, other anonymous
 * memory (thread stacks, large blocks that malloc maps on their own), shared-memory buffers
 * (memfd and /dev/shm: the window's and the driver's buffers that the compositor reads) and
 * files (the libraries' data and relocations). All -1 where it cannot be read. */
enum { DirtyHeap, DirtyAnonymous, DirtyBuffers, DirtyFiles, DirtyKinds };
static const char* const DirtyNames[DirtyKinds] = {"heap", "anonymous", "buffers", "files"};

static void DirtyByKind(long kib[DirtyKinds]) {
    for (int k = 0; k < DirtyKinds; ++k) kib[k] = -1;
    FILE* smaps = fopen("/proc/self/smaps", "re");
    if (smaps == NULL) return;
    for (int k = 0; k < DirtyKinds; ++k) kib[k] = 0;
    char line[4096];
    int kind = DirtyAnonymous;
    while (fgets(line, sizeof line, smaps) != NULL) {
        unsigned long from = 0, to = 0;
        int nameAt = 0;
        if (sscanf(line, "%lx-%lx %*s %*s %*s %*s %n", &from, &to, &nameAt) >= 2 && nameAt > 0) {
            const char* name = line + nameAt;
            if (strncmp(name, "[heap]", 6) == 0)
                kind = DirtyHeap;
            else if (strncmp(name, "/memfd:", 7) == 0 || strncmp(name, "/dev/shm/", 9) == 0)
                kind = DirtyBuffers;
            else if (name[0] == '/')
                kind = DirtyFiles;
            else
                kind = DirtyAnonymous;
        } else if (strncmp(line, "Private_Dirty:", 14) == 0) {
            kib[kind] += strtol(line + 14, NULL, 10);
        }
    }
    fclose(smaps);
}

/* The line of one mark, taken now. */
static void WriteMark(int mark, long long now, long long cpu) {
    static char line[16384];
    /* The exit line keeps its own sample. */
    const long keptPss = pssKib, keptDirty = privateDirtyKib;
    const long long keptSample = sampleNs;
    SampleMemory(now);
    const long markPss = pssKib, markDirty = privateDirtyKib;
    pssKib = keptPss;
    privateDirtyKib = keptDirty;
    sampleNs = keptSample;
    const long long peer = peerPid > 0 ? ProcessRunNs(peerPid) : -1;
    long dirty[DirtyKinds];
    DirtyByKind(dirty);
    int used = snprintf(line, sizeof line,
                        "{\"pid\": %d, \"mark\": %d, \"ms\": %.3f, \"swaps\": %llu, "
                        "\"cpu_ms\": %.3f, \"pss_kib\": %ld, \"private_dirty_kib\": %ld, "
                        "\"peer_cpu_ms\": %.3f, \"dirty_kib\": {",
                        (int)getpid(), mark, SinceStartMs(now), swaps, Ms(cpu), markPss, markDirty,
                        peer < 0 ? -1.0 : Ms(peer));
    for (int k = 0; k < DirtyKinds && used > 0; ++k)
        used += snprintf(line + used, sizeof line - (size_t)used, "%s\"%s\": %ld",
                         k == 0 ? "" : ", ", DirtyNames[k], dirty[k]);
    if (used > 0) used += snprintf(line + used, sizeof line - (size_t)used, "}, \"threads\": [");
    DIR* tasks = opendir("/proc/self/task");
    int first = 1;
    for (struct dirent* entry; tasks != NULL && (entry = readdir(tasks)) != NULL;) {
        if (entry->d_name[0] == '.' || used <= 0 || (size_t)used + 256 >= sizeof line) continue;
        char task[320];
        char path[352];
        char text[2048];
        char comm[64] = "?";
        char name[6 * sizeof comm];
        snprintf(task, sizeof task, "/proc/self/task/%s", entry->d_name);
        snprintf(path, sizeof path, "%s/comm", task);
        if (ReadSmall(path, comm, sizeof comm) > 0) comm[strcspn(comm, "\n")] = '\0';
        JsonText(comm, name, sizeof name);
        long wakeups = -1;
        snprintf(path, sizeof path, "%s/status", task);
        if (ReadSmall(path, text, sizeof text) > 0) {
            const char* found = strstr(text, "\nvoluntary_ctxt_switches:");
            if (found != NULL)
                wakeups = strtol(found + strlen("\nvoluntary_ctxt_switches:"), NULL, 10);
        }
        const long long ns = TaskRunNs(task);
        used += snprintf(line + used, sizeof line - (size_t)used,
                         "%s{\"tid\": %s, \"comm\": \"%s\", \"cpu_ms\": %.3f, \"wakeups\": %ld}",
                         first ? "" : ", ", entry->d_name, name, ns < 0 ? -1.0 : Ms(ns), wakeups);
        first = 0;
    }
    if (tasks != NULL) closedir(tasks);
    if (used <= 0 || (size_t)used + 4 >= sizeof line) return;
    used += snprintf(line + used, sizeof line - (size_t)used, "]}\n");
    AppendLine(line, (size_t)used);
}

/* One frame shown, now. */
static void CountFrame(void) {
    const long long now = NowNs(CLOCK_BOOTTIME);
    const long long cpu = NowNs(CLOCK_PROCESS_CPUTIME_ID);
    if (swaps == 0) {
        firstSwapNs = now;
        firstSwapCpuNs = cpu;
    }
    lastSwapNs = now;
    lastSwapCpuNs = cpu;
    ++swaps;
    if (sampleNs < 0 && now - startNs >= sampleAfterNs) SampleMemory(NowNs(CLOCK_BOOTTIME));
    if (nextMark < markCount && now - startNs >= marksNs[nextMark] && outputPath[0] != '\0') {
        /* The next mark is one the next swap has not reached yet. */
        const int mark = nextMark;
        while (nextMark < markCount && now - startNs >= marksNs[nextMark]) ++nextMark;
        WriteMark(mark, now, cpu);
    }
}

EGLBoolean eglSwapBuffers(EGLDisplay dpy, EGLSurface surface) {
    if (realSwap == NULL) {
        realSwap = (SwapFunction)dlsym(RTLD_NEXT, "eglSwapBuffers");
        if (realSwap == NULL) {
            ++failedSwaps;
            return EGL_FALSE;
        }
    }
    const EGLBoolean shown = realSwap(dpy, surface);
    if (shown)
        CountFrame();
    else
        ++failedSwaps;
    return shown;
}

/* glXSwapBuffers(Display*, GLXDrawable) returns nothing and reports no failure. */
typedef void (*GlxSwapFunction)(void*, unsigned long);
static GlxSwapFunction realGlxSwap;

void glXSwapBuffers(void* dpy, unsigned long drawable) {
    if (realGlxSwap == NULL) {
        realGlxSwap = (GlxSwapFunction)dlsym(RTLD_NEXT, "glXSwapBuffers");
        if (realGlxSwap == NULL) {
            ++failedSwaps;
            return;
        }
    }
    realGlxSwap(dpy, drawable);
    CountFrame();
}

/* For a program that draws without GL: its frame is on its way to the display now. */
void swap_counter_frame_shown(void) { CountFrame(); }

static double TimevalMs(struct timeval t) {
    return (double)t.tv_sec * 1e3 + (double)t.tv_usec / 1e3;
}

__attribute__((destructor)) static void SwapCounterReport(void) {
    if (outputPath[0] == '\0') return;
    const long long now = NowNs(CLOCK_BOOTTIME);
    struct rusage usage;
    memset(&usage, 0, sizeof usage);
    getrusage(RUSAGE_SELF, &usage);
    if (sampleNs < 0) SampleMemory(now);

    char comm[64] = "?";
    const int commFd = open("/proc/self/comm", O_RDONLY | O_CLOEXEC);
    if (commFd >= 0) {
        const ssize_t n = read(commFd, comm, sizeof comm - 1);
        comm[n > 0 ? n : 0] = '\0';
        char* newline = strchr(comm, '\n');
        if (newline != NULL) *newline = '\0';
        close(commFd);
    }
    /* The command name as a JSON string's contents, in ASCII: a program may name its thread
     * anything, and the kernel cuts the name after 15 bytes, in a UTF-8 sequence or not. */
    char name[6 * sizeof comm];
    JsonText(comm, name, sizeof name);

    char line[1024];
    const int length = snprintf(
        line, sizeof line,
        "{\"pid\": %d, \"comm\": \"%s\", \"start\": \"%s\", \"swaps\": %llu, \"failed\": %llu, "
        "\"first_swap_ms\": %.3f, \"last_swap_ms\": %.3f, \"wall_ms\": %.3f, "
        "\"cpu_first_swap_ms\": %.3f, \"cpu_last_swap_ms\": %.3f, \"cpu_user_ms\": %.3f, "
        "\"cpu_sys_ms\": %.3f, \"maxrss_kib\": %ld, \"sample_ms\": %.3f, \"pss_kib\": %ld, "
        "\"private_dirty_kib\": %ld}\n",
        (int)getpid(), name, startSource, swaps, failedSwaps,
        firstSwapNs < 0 ? -1.0 : SinceStartMs(firstSwapNs),
        lastSwapNs < 0 ? -1.0 : SinceStartMs(lastSwapNs), SinceStartMs(now), Ms(firstSwapCpuNs),
        Ms(lastSwapCpuNs), TimevalMs(usage.ru_utime), TimevalMs(usage.ru_stime), usage.ru_maxrss,
        SinceStartMs(sampleNs), pssKib, privateDirtyKib);
    if (length <= 0 || (size_t)length >= sizeof line) return;
    AppendLine(line, (size_t)length);
}
