#pragma once
// One step of comparing files by content: each class of files (indices)
// is split by the bytes each file gives for one stretch of its content.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

using TContentClasses = std::vector<std::vector<size_t>>;

// A hash of len bytes under a key drawn once per process (XXH3 with a
// random secret): no set of files made in advance can give many different
// contents one hash.
uint64_t ContentHash(const void* data, size_t len);

// Splits classes of files by the bytes of one stretch, in time linear in
// the number of files: a class that shows more than kDirect distinct
// contents is bucketed by ContentHash, and a file is compared byte for
// byte only with a file of its bucket. Files end in one class only when their bytes were compared.
//
// Memory: at most Kept() + 1 buffers of capacity bytes (Kept() is about
// budget / capacity, at least kDirect), a hash table of the distinct
// contents of one class and a word per file.
class TContentSplitter {
 public:
  // Up to this many distinct contents of a class are told apart without a
  // hash: each file against the first file of every part met so far.
  static constexpr size_t kDirect = 8;

  TContentSplitter(size_t capacity, size_t budget)
      : Capacity_(capacity), Kept_(std::max(kDirect, budget / std::max<size_t>(capacity, 1))) {}

  size_t Kept() const { return Kept_; }

  // read(f, buf) puts len bytes of file f into buf (capacity bytes), or
  // returns false when it cannot (the file is then left out; read deals
  // with it). reread(f, buf) does the same for a file read before in this
  // step, whose content the splitter did not keep: its bytes are read
  // again to be compared, and must hash as they did (else the file changed
  // in between and is left alone). Files whose bytes are equal stay in one
  // class, in their order, and same(files, bytes) is called once for each
  // class of two or more with the len bytes they all hold (valid during the
  // call only); a file left alone in its class goes to alone(f).
  template <class TRead, class TReread, class TSame, class TAlone>
  void Split(TContentClasses& classes, size_t len, TRead&& read, TReread&& reread, TSame&& same,
             TAlone&& alone) {
    TContentClasses refined;
    for (const auto& members : classes) SplitClass(members, len, read, reread, same, alone, refined);
    classes = std::move(refined);
  }

 private:
  struct TPart {
    uint64_t Hash = 0;
    int Rep = -1;                 // the buffer holding its content, -1: none kept
    size_t SameHash = SIZE_MAX;   // the next part of the same hash
    std::vector<size_t> Files;    // Files[0] is the first met; the others compared with it
    std::vector<size_t> Unsure;   // same hash as Files[0], bytes not compared yet
  };

  char* Buffer(size_t k) {
    while (Buffers_.size() <= k) Buffers_.emplace_back(new char[Capacity_]);
    return Buffers_[k].get();
  }

  template <class TRead, class TReread, class TSame, class TAlone>
  void SplitClass(const std::vector<size_t>& members, size_t len, TRead& read, TReread& reread, TSame& same,
                  TAlone& alone, TContentClasses& refined) {
    // A class is hashed only once it shows more than kDirect distinct
    // contents: files that are mostly alike cost a compare, not a hash.
    bool hashed = false;
    std::vector<TPart> parts;
    First_.clear();
    auto setHash = [&](size_t f, uint64_t hash) {
      if (Hashes_.size() <= f) Hashes_.resize(f + 1);
      Hashes_[f] = hash;
    };
    // Links part p at the end of its hash's chain. False when it is the first.
    auto chain = [&](size_t p) {
      const auto [at, first] = First_.emplace(parts[p].Hash, p);
      if (first) return;
      size_t q = at->second;
      while (parts[q].SameHash != SIZE_MAX) q = parts[q].SameHash;
      parts[q].SameHash = p;
    };
    // Every part met so far holds its content (there are at most kDirect).
    auto startHashing = [&] {
      hashed = true;
      First_.reserve(members.size());
      for (size_t p = 0; p < parts.size(); ++p) {
        parts[p].Hash = ContentHash(Buffer(size_t(parts[p].Rep)), len);
        for (size_t f : parts[p].Files) setHash(f, parts[p].Hash);
        chain(p);
      }
    };
    size_t kept = 0;  // buffers 0 .. kept-1 hold a content; buffer kept is read into
    for (size_t f : members) {
      char* buf = Buffer(kept);
      if (!read(f, buf)) continue;
      uint64_t hash = hashed ? ContentHash(buf, len) : 0;
      if (hashed) setHash(f, hash);
      // The parts of this hash in order (every part, in a class not hashed).
      size_t start = parts.empty() ? SIZE_MAX : 0;
      if (hashed) {
        const auto at = First_.find(hash);
        start = at == First_.end() ? SIZE_MAX : at->second;
      }
      auto next = [&](size_t p) {
        if (hashed) return parts[p].SameHash;
        return p + 1 < parts.size() ? p + 1 : SIZE_MAX;
      };
      size_t unsure = SIZE_MAX;
      bool placed = false;
      for (size_t p = start; p != SIZE_MAX; p = next(p)) {
        TPart& part = parts[p];
        if (part.Rep < 0) {
          if (unsure == SIZE_MAX) unsure = p;
        } else if (std::memcmp(Buffer(size_t(part.Rep)), buf, len) == 0) {
          part.Files.push_back(f);
          placed = true;
          break;
        }
      }
      if (placed) continue;
      if (unsure != SIZE_MAX) {
        parts[unsure].Unsure.push_back(f);
        continue;
      }
      if (!hashed && parts.size() >= kDirect) {
        // Differs from every part compared directly: from here on, by hash.
        startHashing();
        hash = ContentHash(buf, len);
        setHash(f, hash);
      }
      TPart part;
      part.Hash = hash;
      part.Files.push_back(f);
      if (kept < Kept_) part.Rep = int(kept++);
      parts.push_back(std::move(part));
      if (hashed) chain(parts.size() - 1);
    }
    for (const TPart& part : parts) {
      if (part.Rep >= 0 && part.Files.size() >= 2) same(part.Files, Buffer(size_t(part.Rep)));
    }
    // Parts whose content was not kept: their files are read again and
    // compared with one of them, as often as the bytes still differ.
    const size_t count = parts.size();
    for (size_t p = 0; p < count; ++p) {
      if (parts[p].Unsure.empty()) continue;
      std::vector<size_t> open = std::move(parts[p].Unsure);
      open.insert(open.begin(), parts[p].Files.front());
      parts[p].Files.clear();
      while (open.size() >= 2) {
        std::vector<size_t> equal, rest;
        char* mine = Buffer(0);
        char* other = Buffer(1);
        size_t at = 0;
        for (; at < open.size(); ++at) {
          const size_t f = open[at];
          if (!reread(f, mine)) continue;
          if (ContentHash(mine, len) != Hashes_[f]) {
            alone(f);
            continue;
          }
          equal.push_back(f);
          break;
        }
        for (++at; at < open.size(); ++at) {
          const size_t f = open[at];
          if (!reread(f, other)) continue;
          if (ContentHash(other, len) != Hashes_[f]) {
            alone(f);
          } else if (std::memcmp(mine, other, len) == 0) {
            equal.push_back(f);
          } else {
            rest.push_back(f);
          }
        }
        if (!equal.empty()) {
          if (equal.size() >= 2) same(equal, mine);
          TPart part;
          part.Files = std::move(equal);
          parts.push_back(std::move(part));
        }
        open = std::move(rest);
      }
      for (size_t f : open) alone(f);
    }
    for (auto& part : parts) {
      if (part.Files.size() >= 2) {
        std::sort(part.Files.begin(), part.Files.end());
        refined.push_back(std::move(part.Files));
      } else {
        for (size_t f : part.Files) alone(f);
      }
    }
  }

  const size_t Capacity_;
  const size_t Kept_;
  std::vector<std::unique_ptr<char[]>> Buffers_;
  std::unordered_map<uint64_t, size_t> First_;  // hash -> its first part
  std::vector<uint64_t> Hashes_;                // by file
};
