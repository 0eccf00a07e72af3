#include "search/Grouping.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <exception>
#include <system_error>
#include <thread>
#include <fcntl.h>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

#include "search/Checksum.h"
#include "search/ContentSplit.h"
#include "search/FileAccess.h"

namespace {

int ClampToInt(size_t n) { return n > size_t(INT_MAX) ? INT_MAX : int(n); }

// Keeps the items whose flag is set, in order, in one pass.
void KeepFlagged(TFileList& list, const std::vector<char>& keep) {
  size_t w = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    if (!keep[i]) continue;
    if (w != i) list[w] = std::move(list[i]);
    ++w;
  }
  list.resize(w);
}

// Moves the items from index from on down to index to, after a pass that
// compacted the front of the list and was interrupted.
void CloseGap(TFileList& list, size_t to, size_t from) {
  if (to == from) return;
  for (size_t i = from; i < list.size(); ++i) list[to++] = std::move(list[i]);
  list.resize(to);
}

constexpr size_t kCompareChunk = 65536;
// Fewer sets of files to compare are not worth a helper thread.
constexpr size_t kMinTasksForHelper = 64;
// Groups up to this many files keep their files open between chunks.
constexpr size_t kMaxOpenMembers = 64;

// Sets of files kept open between chunks take at most this share of the
// descriptors the process may open (two threads compare at once).
size_t MaxOpenMembers() {
  struct rlimit rl;
  if (::getrlimit(RLIMIT_NOFILE, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY) return kMaxOpenMembers;
  return std::min<size_t>(kMaxOpenMembers, size_t(rl.rlim_cur / 8));
}

// Memory for the buffers of one set of files compared (TContentSplitter:
// about this much and two chunks more, whatever the number of files).
constexpr size_t kSetBudget = 2 * 1048576;

// Splits files of one size and one key into classes of identical content,
// compared chunk by chunk, calling afterRead after each chunk read and
// afterFile after each file handled. Returns the classes of two or more
// files (indices into files, in their order). A file leaves when it is no
// longer the file the checksum step read: another file, another size, an
// identity moved since (UnchangedSince, looked at after each read), or
// bytes whose key is not its key. A file that cannot be read leaves with
// its errno in errors[f]. Gives up early when stop is set.
template <class TAfterRead, class TAfterFile>
TContentClasses PartitionByContent(const std::vector<TFileItem*>& files, int64_t size, std::vector<int>& errors,
                                   TAfterRead&& afterRead, TAfterFile&& afterFile, size_t maxOpen,
                                   const std::atomic<bool>& stop) {
  const size_t m = files.size();
  TContentClasses classes(1);
  for (size_t i = 0; i < m; ++i) classes[0].push_back(i);
  if (size == 0) return classes;

  bool keepOpen = m <= maxOpen;
  std::vector<TFd> fds(m);
  std::vector<uint32_t> registers(m, kCrcStart);
  errors.assign(m, 0);
  TContentSplitter splitter(kCompareChunk, kSetBudget);
  std::string name;

  // Chunk [offset, offset + len) of file f into buf; false when the file
  // cannot be read or is no longer as seen.
  auto readChunk = [&](size_t f, char* buf, int64_t offset, size_t len, bool last) {
    if (stop.load(std::memory_order_relaxed)) return false;
    TFd& fd = fds[f];
    const TFileItem& item = *files[f];
    afterFile();
    if (!fd.Valid()) {
      name = *item.Path;
      name += item.Name;
      struct stat st;
      errno = 0;
      fd = OpenRegularFile(AT_FDCWD, name.c_str(), &item.Identity, st);
      if (!fd.Valid() && (errno == EMFILE || errno == ENFILE) && keepOpen) {
        // Out of descriptors: this set's files are opened for each chunk.
        keepOpen = false;
        for (auto& open : fds) open.Reset();
        errno = 0;
        fd = OpenRegularFile(AT_FDCWD, name.c_str(), &item.Identity, st);
      }
      if (!fd.Valid()) {
        errors[f] = UnreadableError(item, errno);
        return false;
      }
      if (int64_t(st.st_size) != size || !UnchangedSince(item.Identity, IdentityOf(st))) {
        fd.Reset();
        return false;
      }
    }
    const ssize_t got = ReadAt(fd.Get(), buf, len, offset);
    if (got < 0) errors[f] = errno ? errno : EIO;
    struct stat now;
    const bool unchanged =
        got >= 0 && ::fstat(fd.Get(), &now) == 0 && UnchangedSince(item.Identity, IdentityOf(now));
    if (!keepOpen || last || got != ssize_t(len) || !unchanged) fd.Reset();
    return got == ssize_t(len) && unchanged;
  };

  for (int64_t offset = 0; offset < size && !classes.empty();) {
    const size_t len = size_t(std::min<int64_t>(int64_t(kCompareChunk), size - offset));
    const bool last = offset + int64_t(len) >= size;
    splitter.Split(
        classes, len,
        [&](size_t f, char* buf) {
          if (!readChunk(f, buf, offset, len, last)) return false;
          afterRead();
          return true;
        },
        [&](size_t f, char* buf) { return readChunk(f, buf, offset, len, last); },
        [&](const std::vector<size_t>& same, const char* bytes) {
          // One register for the files of a class, carried over their bytes.
          const uint32_t r = UpdateCRC32Fast(registers[same.front()], bytes, len);
          for (size_t f : same) registers[f] = r;
        },
        [&](size_t f) { fds[f].Reset(); });
    if (stop.load(std::memory_order_relaxed)) return {};
    offset += int64_t(len);
  }
  // The key must be that of the bytes compared.
  TContentClasses kept;
  for (auto& members : classes) {
    std::erase_if(members, [&](size_t f) { return int64_t(registers[f]) != files[f]->Checksum; });
    if (members.size() >= 2) kept.push_back(std::move(members));
  }
  return kept;
}

}  // namespace

void DropSameFiles(TFileList& list, TSearchProgress& progress) {
  TPumpTimer timer(progress);
  // Sixteen bytes a file: the devices, few, are numbered.
  struct TKey {
    uint64_t Inode;
    uint32_t Device, Index;
  };
  static_assert(sizeof(TKey) == 16);
  std::vector<dev_t> devices;
  uint32_t lastDevice = 0;
  auto deviceNumber = [&](dev_t device) {
    if (lastDevice < devices.size() && devices[lastDevice] == device) return lastDevice;
    const auto at = std::find(devices.begin(), devices.end(), device);
    lastDevice = uint32_t(at - devices.begin());
    if (at == devices.end()) devices.push_back(device);
    return lastDevice;
  };
  std::vector<TKey> keys;
  keys.reserve(list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    keys.push_back({uint64_t(list[i].Identity.Inode), deviceNumber(list[i].Identity.Device), uint32_t(i)});
    timer.TickSometimes();
  }
  std::sort(keys.begin(), keys.end(), [&](const TKey& a, const TKey& b) {
    timer.TickSometimes();
    if (a.Device != b.Device) return a.Device < b.Device;
    if (a.Inode != b.Inode) return a.Inode < b.Inode;
    return a.Index < b.Index;
  });
  std::vector<char> keep(list.size(), 1);
  bool any = false;
  for (size_t k = 1; k < keys.size(); ++k) {
    // Items without an identity (inode 0) are never taken for the same file.
    if (keys[k].Inode != 0 && keys[k].Device == keys[k - 1].Device && keys[k].Inode == keys[k - 1].Inode) {
      keep[keys[k].Index] = 0;
      any = true;
    }
  }
  if (any) KeepFlagged(list, keep);
}

void DropUniqueSizes(TFileList& list, TSearchProgress& progress) {
  TPumpTimer timer(progress);
  std::vector<std::pair<int64_t, uint32_t>> keys;
  keys.reserve(list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    keys.emplace_back(list[i].Size, uint32_t(i));
    timer.TickSometimes();
  }
  std::sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
    timer.TickSometimes();
    return a < b;
  });
  std::vector<char> keep(list.size(), 1);
  bool any = false;
  for (size_t a = 0; a < keys.size();) {
    size_t b = a + 1;
    while (b < keys.size() && keys[b].first == keys[a].first) ++b;
    if (b - a == 1) {
      keep[keys[a].second] = 0;
      any = true;
    }
    a = b;
  }
  if (any) KeepFlagged(list, keep);
}

void SortByChecksum(TFileList& list, TSearchProgress& progress) {
  const size_t n = list.size();
  progress.SetRange(n < 2 ? 0 : ClampToInt(n - 1));
  if (n < 2) return;

  TPumpTimer timer(progress);
  std::vector<int64_t> key(n);
  for (size_t i = 0; i < n; ++i) key[i] = list[i].Checksum;

  // Tournament tree over the places; each node holds the place of the
  // greatest key below it, the leftmost among equals; -1 for none.
  size_t leaves = 1;
  while (leaves < n) leaves <<= 1;
  std::vector<int32_t> tree(2 * leaves, -1);
  auto winner = [&](int32_t left, int32_t right) {
    if (left < 0) return right;
    if (right < 0) return left;
    return key[size_t(right)] > key[size_t(left)] ? right : left;
  };
  for (size_t p = 0; p < n; ++p) tree[leaves + p] = int32_t(p);
  for (size_t v = leaves - 1; v >= 1; --v) tree[v] = winner(tree[2 * v], tree[2 * v + 1]);
  auto refresh = [&](size_t p) {
    for (size_t v = (leaves + p) >> 1; v >= 1; v >>= 1) tree[v] = winner(tree[2 * v], tree[2 * v + 1]);
  };

  for (size_t i = 0; i + 1 < n; ++i) {
    // Place i is settled from here on: the rest compete without it.
    tree[leaves + i] = -1;
    refresh(i);
    int32_t best = tree[1];
    if (best >= 0 && key[size_t(best)] > key[i]) {
      size_t j = size_t(best);
      std::swap(list[i], list[j]);
      std::swap(key[i], key[j]);
      refresh(j);
    }
    progress.SetPosition(ClampToInt(i));
    timer.Pump();
  }
}

void DropUniqueFiles(TFileList& list, TSearchProgress& progress) {
  const size_t n = list.size();
  TPumpTimer timer(progress);
  size_t w = 0, r = 0;
  try {
    int64_t previous = 0;
    for (; r < n; ++r) {
      const int64_t key = list[r].Checksum;
      bool keep = (r > 0 && previous == key) || (r + 1 < n && list[r + 1].Checksum == key);
      previous = key;
      if (keep) {
        if (w != r) list[w] = std::move(list[r]);
        ++w;
      }
      timer.Pump();
    }
  } catch (...) {
    CloseGap(list, w, r + 1);
    throw;
  }
  list.resize(w);
}

void VerifyGroups(TFileList& list, TSearchProgress& progress) {
  const size_t n = list.size();
  TPumpTimer timer(progress);

  // The files of one key and one size are compared among themselves; each
  // such set is a task. Nothing in the list moves until all are done.
  struct TTask {
    std::vector<size_t> Places;               // in list order
    std::vector<std::vector<size_t>> Groups;  // places, the result
  };
  std::vector<TTask> tasks;
  std::vector<std::pair<size_t, size_t>> runs;  // [first task, end task) of each key run
  for (size_t a = 0; a < n;) {
    size_t b = a + 1;
    while (b < n && list[b].Checksum == list[a].Checksum) ++b;
    std::vector<size_t> order(b - a);
    for (size_t k = 0; k < order.size(); ++k) order[k] = a + k;
    std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
      timer.TickSometimes();
      return list[x].Size < list[y].Size;
    });
    const size_t firstTask = tasks.size();
    for (size_t s = 0; s < order.size();) {
      size_t e = s + 1;
      while (e < order.size() && list[order[e]].Size == list[order[s]].Size) ++e;
      if (e - s >= 2) tasks.push_back({std::vector<size_t>(order.begin() + s, order.begin() + e), {}});
      s = e;
    }
    runs.emplace_back(firstTask, tasks.size());
    a = b;
  }

  // The tasks, on a helper thread too when there are many; the pump stays
  // with the calling thread, one call for every chunk read by anyone.
  // Why a file could not be read, by list place (written by the thread
  // that compares its set, told by the caller's).
  std::vector<int> errors(n, 0);
  std::atomic<size_t> next{0}, reads{0};
  std::atomic<bool> stop{false}, helperDone{false};
  size_t pumped = 0;
  const size_t maxOpen = MaxOpenMembers();
  auto runTask = [&](TTask& task, auto&& afterRead, auto&& afterFile) {
    // Files the checksum step already compared need no read.
    if (std::all_of(task.Places.begin(), task.Places.end(), [&](size_t p) { return list[p].ContentClass != 0; })) {
      std::vector<std::vector<size_t>> parts;
      for (size_t p : task.Places) {
        auto part = std::find_if(parts.begin(), parts.end(), [&](const std::vector<size_t>& places) {
          return list[places.front()].ContentClass == list[p].ContentClass;
        });
        if (part == parts.end()) {
          parts.push_back({p});
        } else {
          part->push_back(p);
        }
      }
      for (auto& part : parts)
        if (part.size() >= 2) task.Groups.push_back(std::move(part));
      return;
    }
    std::vector<TFileItem*> files;
    for (size_t p : task.Places) files.push_back(&list[p]);
    std::vector<int> failed;
    for (auto& cls : PartitionByContent(files, list[task.Places.front()].Size, failed, afterRead, afterFile,
                                        maxOpen, stop)) {
      std::vector<size_t> places;
      for (size_t f : cls) places.push_back(task.Places[f]);
      task.Groups.push_back(std::move(places));
    }
    for (size_t f = 0; f < failed.size(); ++f) errors[task.Places[f]] = failed[f];
  };
  {
    // Declared first so that it outlives the helper when a stop unwinds.
    std::exception_ptr helperError;
    std::vector<std::jthread> helpers;  // joined when the block ends
    if (tasks.size() >= kMinTasksForHelper && DefaultReadThreads() >= 2) {
      try {
        helpers.emplace_back([&] {
          try {
            auto count = [&] { reads.fetch_add(1, std::memory_order_relaxed); };
            for (size_t t; !stop.load() && (t = next.fetch_add(1)) < tasks.size();) runTask(tasks[t], count, [] {});
          } catch (...) {
            helperError = std::current_exception();
            stop = true;
          }
          helperDone = true;
        });
      } catch (const std::system_error&) {
      }
    }
    try {
      auto pumpOwed = [&] {
        reads.fetch_add(1, std::memory_order_relaxed);
        for (const size_t owed = reads.load(std::memory_order_relaxed); pumped < owed; ++pumped) timer.Pump();
      };
      auto tick = [&] { timer.Tick(); };
      for (size_t t; !stop.load() && (t = next.fetch_add(1)) < tasks.size();) runTask(tasks[t], pumpOwed, tick);
      // The helper may still compare a large set: keep the window alive
      // (and Stop working) until it is done.
      while (!helpers.empty() && !helperDone.load()) {
        for (const size_t owed = reads.load(std::memory_order_relaxed); pumped < owed; ++pumped)
          timer.Pump();
        timer.Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    } catch (...) {
      stop = true;
      throw;
    }
    for (auto& t : helpers) t.join();
    helpers.clear();
    if (helperError) std::rethrow_exception(helperError);
  }
  for (const size_t owed = reads.load(); pumped < owed; ++pumped) timer.Pump();
  for (size_t p = 0; p < n; ++p) {
    if (errors[p]) progress.FileUnreadable(list[p].FullName(), errors[p]);
  }

  // Groups in the order of their first file within each key run; the files
  // of a group keep their order. One pass over the list, no pump.
  size_t w = 0;
  uint32_t nextGroup = 1;
  std::vector<std::vector<size_t>*> groups;
  TFileList moved;
  for (const auto& [firstTask, endTask] : runs) {
    groups.clear();
    for (size_t t = firstTask; t < endTask; ++t)
      for (auto& g : tasks[t].Groups) groups.push_back(&g);
    std::sort(groups.begin(), groups.end(), [](const auto* x, const auto* y) { return x->front() < y->front(); });
    moved.clear();
    for (const auto* group : groups) {
      for (size_t p : *group) {
        moved.push_back(std::move(list[p]));
        moved.back().Group = nextGroup;
      }
      ++nextGroup;
    }
    for (auto& item : moved) list[w++] = std::move(item);
  }
  list.resize(w);
}

void OrderGroupsLargestFirst(TFileList& list) {
  struct TSpan {
    size_t Begin, End;
    int64_t Size;
  };
  std::vector<TSpan> spans;
  for (size_t a = 0; a < list.size();) {
    size_t b = a + 1;
    while (b < list.size() && list[b].Group == list[a].Group) ++b;
    spans.push_back({a, b, list[a].Size});
    a = b;
  }
  std::stable_sort(spans.begin(), spans.end(),
                   [](const TSpan& x, const TSpan& y) { return x.Size > y.Size; });
  // Place k gets the item at from[k]; the items move along the cycles of
  // that permutation, in place, so no second list is ever held.
  std::vector<uint32_t> from;
  from.reserve(list.size());
  for (const auto& span : spans)
    for (size_t i = span.Begin; i < span.End; ++i) from.push_back(uint32_t(i));
  std::vector<bool> placed(list.size());
  for (size_t k = 0; k < from.size(); ++k) {
    if (placed[k] || from[k] == k) continue;
    TFileItem first = std::move(list[k]);
    size_t j = k;
    for (;;) {
      placed[j] = true;
      const size_t source = from[j];
      if (source == k) {
        list[j] = std::move(first);
        break;
      }
      list[j] = std::move(list[source]);
      j = source;
    }
  }
}
