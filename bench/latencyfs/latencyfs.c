// latencyfs: a read-only FUSE passthrough that answers each request after a
// set time, like a file server at the other end of a network. Requests are
// served on many threads, so that a client with many requests in flight
// gets them answered together; with -r each waits a random time between 0
// and twice the delay, so that replies come back out of order.
//
//   latencyfs [-d microseconds] [-r] [-t threads] [-s seed] [-T trace] SOURCE MOUNTPOINT
//
// It prints "mounted" on its standard output once the mount is in place and
// unmounts on SIGTERM or SIGINT, telling on its standard error how many
// requests it served, the bytes it read and the most it had in flight at once.
// With -T FILE it also writes every request there at unmount, one a line:
// its kind, start and end in microseconds since the mount, bytes read, and
// for a read its offset and the descriptor it was served from.
// Inode numbers are passed through.
#define FUSE_USE_VERSION 314
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <limits.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

static int gSourceFd = -1;
static long gDelayUs = 1000;
static int gRandom = 0;
static unsigned gSeed = 1;
static atomic_ulong gRequests, gBytes;
static atomic_long gInFlight, gMaxInFlight;
static struct timespec gStart;

// The trace of -T: a record a request, kept in memory until the unmount.
enum { kGetAttr, kReadLink, kOpen, kRead, kOpenDir, kReadDir, kStatFs, kKinds };
static const char* const kKindNames[kKinds] = {"getattr", "readlink", "open", "read", "opendir", "readdir", "statfs"};
struct TraceRecord {
  unsigned Kind;
  unsigned long Bytes;
  long long Begin, End;
  long long Offset;  // of a read
  unsigned long Handle;  // of a read: the descriptor of the file served
};
static const char* gTracePath;
static struct TraceRecord* gTrace;
static atomic_ulong gTraced;
static unsigned long gTraceCapacity = 4u << 20;

static long long Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)(t.tv_sec - gStart.tv_sec) * 1000000 + (t.tv_nsec - gStart.tv_nsec) / 1000;
}

static void TraceAt(unsigned kind, long long begin, unsigned long bytes, long long offset, unsigned long handle) {
  if (!gTrace) return;
  unsigned long at = atomic_fetch_add_explicit(&gTraced, 1, memory_order_relaxed);
  if (at < gTraceCapacity) gTrace[at] = (struct TraceRecord){kind, bytes, begin, Now(), offset, handle};
}

static void Trace(unsigned kind, long long begin, unsigned long bytes) { TraceAt(kind, begin, bytes, 0, 0); }

static void Wait(void) {
  atomic_fetch_add_explicit(&gRequests, 1, memory_order_relaxed);
  long now = atomic_fetch_add(&gInFlight, 1) + 1;
  for (long max = atomic_load(&gMaxInFlight); now > max && !atomic_compare_exchange_weak(&gMaxInFlight, &max, now);) {
  }
  long us = gDelayUs;
  if (gRandom) {
    static _Thread_local unsigned state;
    if (state == 0) state = gSeed ^ (unsigned)(uintptr_t)&state ^ (unsigned)gettid();
    us = gDelayUs > 0 ? (long)(rand_r(&state) % (unsigned)(2 * gDelayUs + 1)) : 0;
  }
  struct timespec ts = {us / 1000000, (us % 1000000) * 1000};
  while (us > 0 && nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
  atomic_fetch_sub(&gInFlight, 1);
}

// A path of the mount as a path below the source ("/" is ".").
static const char* Rel(const char* path) { return path[1] ? path + 1 : "."; }

static int gThreads = 64;

static void* Init(struct fuse_conn_info* conn, struct fuse_config* cfg) {
  cfg->use_ino = 1;
  cfg->nullpath_ok = 1;
  // The kernel keeps at most max_background reads ahead (and other
  // requests it does not wait for) in flight, 12 unless told: as many as
  // there are threads to serve them, like a file server's many slots.
  conn->max_background = (unsigned)gThreads;
  conn->congestion_threshold = (unsigned)(gThreads * 3 / 4);
  return NULL;
}

static int GetAttr(const char* path, struct stat* st, struct fuse_file_info* fi) {
  const long long begin = Now();
  Wait();
  int r = fi ? fstat((int)fi->fh, st) : fstatat(gSourceFd, Rel(path), st, AT_SYMLINK_NOFOLLOW);
  Trace(kGetAttr, begin, 0);
  return r == 0 ? 0 : -errno;
}

static int ReadLink(const char* path, char* buf, size_t size) {
  const long long begin = Now();
  Wait();
  ssize_t n = readlinkat(gSourceFd, Rel(path), buf, size - 1);
  Trace(kReadLink, begin, 0);
  if (n < 0) return -errno;
  buf[n] = 0;
  return 0;
}

static int Open(const char* path, struct fuse_file_info* fi) {
  const long long begin = Now();
  Wait();
  Trace(kOpen, begin, 0);
  if ((fi->flags & O_ACCMODE) != O_RDONLY) return -EROFS;
  int fd = openat(gSourceFd, Rel(path), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -errno;
  fi->fh = (uint64_t)fd;
  // Like a network file system's cache: kept while the file is unchanged.
  fi->keep_cache = 1;
  return 0;
}

static int Read(const char* path, char* buf, size_t size, off_t offset, struct fuse_file_info* fi) {
  const long long begin = Now();
  Wait();
  ssize_t n = pread((int)fi->fh, buf, size, offset);
  if (n > 0) atomic_fetch_add_explicit(&gBytes, (unsigned long)n, memory_order_relaxed);
  TraceAt(kRead, begin, n > 0 ? (unsigned long)n : 0, (long long)offset, (unsigned long)fi->fh);
  return n < 0 ? -errno : (int)n;
}

static int Release(const char* path, struct fuse_file_info* fi) {
  close((int)fi->fh);
  return 0;
}

static int OpenDir(const char* path, struct fuse_file_info* fi) {
  const long long begin = Now();
  Wait();
  Trace(kOpenDir, begin, 0);
  int fd = openat(gSourceFd, Rel(path), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -errno;
  DIR* dir = fdopendir(fd);
  if (!dir) {
    int e = errno;
    close(fd);
    return -e;
  }
  fi->fh = (uint64_t)(uintptr_t)dir;
  return 0;
}

static int ReadDir(const char* path, void* out, fuse_fill_dir_t fill, off_t offset, struct fuse_file_info* fi,
                   enum fuse_readdir_flags flags) {
  const long long begin = Now();
  Wait();
  Trace(kReadDir, begin, 0);
  DIR* dir = (DIR*)(uintptr_t)fi->fh;
  if (offset == 0) rewinddir(dir);
  else seekdir(dir, offset);
  for (;;) {
    errno = 0;
    struct dirent* d = readdir(dir);
    if (!d) return errno ? -errno : 0;
    struct stat st;
    memset(&st, 0, sizeof st);
    st.st_ino = d->d_ino;
    st.st_mode = (mode_t)DTTOIF(d->d_type);
    if (fill(out, d->d_name, &st, telldir(dir), 0)) return 0;
  }
}

static int ReleaseDir(const char* path, struct fuse_file_info* fi) {
  closedir((DIR*)(uintptr_t)fi->fh);
  return 0;
}

static int StatFs(const char* path, struct statvfs* st) {
  const long long begin = Now();
  Wait();
  Trace(kStatFs, begin, 0);
  return fstatvfs(gSourceFd, st) == 0 ? 0 : -errno;
}

static void Destroy(void* data) {
  // Read by bench/share.sh.
  fprintf(stderr, "latencyfs: requests %lu bytes %lu most-in-flight %ld\n", (unsigned long)atomic_load(&gRequests),
          (unsigned long)atomic_load(&gBytes), (long)atomic_load(&gMaxInFlight));
  if (!gTrace) return;
  FILE* out = fopen(gTracePath, "w");
  if (!out) {
    perror(gTracePath);
    return;
  }
  unsigned long n = atomic_load(&gTraced);
  if (n > gTraceCapacity) n = gTraceCapacity;
  for (unsigned long i = 0; i < n; ++i)
    fprintf(out, "%s %lld %lld %lu %lld %lu\n", kKindNames[gTrace[i].Kind], gTrace[i].Begin, gTrace[i].End,
            gTrace[i].Bytes, gTrace[i].Offset, gTrace[i].Handle);
  fclose(out);
}

static const struct fuse_operations kOps = {
    .getattr = GetAttr,
    .readlink = ReadLink,
    .open = Open,
    .read = Read,
    .release = Release,
    .statfs = StatFs,
    .opendir = OpenDir,
    .readdir = ReadDir,
    .releasedir = ReleaseDir,
    .init = Init,
    .destroy = Destroy,
};

int main(int argc, char** argv) {
  int opt;
  while ((opt = getopt(argc, argv, "d:rt:s:T:")) != -1) {
    switch (opt) {
      case 'd': gDelayUs = atol(optarg); break;
      case 'r': gRandom = 1; break;
      case 't': gThreads = atoi(optarg); break;
      case 's': gSeed = (unsigned)atol(optarg); break;
      case 'T': gTracePath = optarg; break;
      default:
        fprintf(stderr, "usage: latencyfs [-d microseconds] [-r] [-t threads] [-s seed] [-T trace] SOURCE MOUNTPOINT\n");
        return 2;
    }
  }
  if (argc - optind != 2) {
    fprintf(stderr, "usage: latencyfs [-d microseconds] [-r] [-t threads] [-s seed] [-T trace] SOURCE MOUNTPOINT\n");
    return 2;
  }
  clock_gettime(CLOCK_MONOTONIC, &gStart);
  if (gTracePath && !(gTrace = malloc(gTraceCapacity * sizeof *gTrace))) {
    perror("latencyfs");
    return 1;
  }
  gSourceFd = open(argv[optind], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (gSourceFd < 0) {
    perror(argv[optind]);
    return 1;
  }
  char* fuseArgv[] = {argv[0], "-o", "ro,default_permissions,fsname=latencyfs,subtype=latencyfs", NULL};
  struct fuse_args args = FUSE_ARGS_INIT(3, fuseArgv);
  struct fuse* fuse = fuse_new(&args, &kOps, sizeof kOps, NULL);
  if (!fuse) return 1;
  if (fuse_mount(fuse, argv[optind + 1]) != 0) {
    fuse_destroy(fuse);
    return 1;
  }
  struct fuse_session* session = fuse_get_session(fuse);
  if (fuse_set_signal_handlers(session) != 0) {
    fuse_unmount(fuse);
    fuse_destroy(fuse);
    return 1;
  }
  printf("mounted\n");
  fflush(stdout);
  struct fuse_loop_config* config = fuse_loop_cfg_create();
  fuse_loop_cfg_set_max_threads(config, (unsigned)gThreads);
  fuse_loop_cfg_set_idle_threads(config, (unsigned)gThreads);
  int r = fuse_loop_mt(fuse, config);
  fuse_loop_cfg_destroy(config);
  fuse_remove_signal_handlers(session);
  fuse_unmount(fuse);
  fuse_destroy(fuse);
  return r == 0 ? 0 : 1;
}
