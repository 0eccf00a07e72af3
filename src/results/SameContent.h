#pragma once
// The third identity of two files: the same content, byte for byte.

#include <cstdint>
#include <string>

#include "search/FileItem.h"

// Compares the first size bytes of the open files a and b: 0 when they
// are the same, -1 when they differ or one is shorter, else the errno of
// a failed read.
int CompareContent(int a, int b, int64_t size);

// Whether two open regular files hold the same bytes: the same size, and
// every byte read equal, from the start to the end. A read that fails
// counts as a difference.
bool SameContent(int a, int b);

// The same for two paths, each opened without following a final link and
// only while it is still the file seen (UnchangedSince): a file missing,
// changed or not a regular file is never the same content.
bool SameContent(const std::string& a, const TFileIdentity& seenA, const std::string& b,
                 const TFileIdentity& seenB);
