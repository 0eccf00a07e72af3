#pragma once
// One step of comparing files by content: each class of files (indices)
// is split by the bytes each file gives for one stretch of its content.

#include <cstring>
#include <memory>
#include <vector>

using TContentClasses = std::vector<std::vector<size_t>>;

// read(f, buf) puts len bytes of file f into buf, or returns false when it
// cannot (the file is then left out; read deals with it). Files whose
// bytes are equal stay in one class; a file left alone in its class goes
// to alone(f). buffers holds one buffer of capacity bytes per distinct
// content met in a class, grown as needed and kept for the next step.
template <class TRead, class TAlone>
void SplitByContent(TContentClasses& classes, std::vector<std::unique_ptr<char[]>>& buffers, size_t capacity,
                    size_t len, TRead&& read, TAlone&& alone) {
  TContentClasses refined;
  for (const auto& members : classes) {
    TContentClasses parts;  // parts[k] read what buffers[k] holds
    for (size_t f : members) {
      if (buffers.size() <= parts.size()) buffers.emplace_back(new char[capacity]);
      char* buf = buffers[parts.size()].get();
      if (!read(f, buf)) continue;
      size_t k = 0;
      while (k < parts.size() && std::memcmp(buffers[k].get(), buf, len) != 0) ++k;
      if (k == parts.size()) parts.emplace_back();
      parts[k].push_back(f);
    }
    for (auto& part : parts) {
      if (part.size() >= 2) {
        refined.push_back(std::move(part));
      } else {
        for (size_t f : part) alone(f);
      }
    }
  }
  classes = std::move(refined);
}
