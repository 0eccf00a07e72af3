/*
 * Matches names and relative paths against glob patterns in place, without recursion. TExclusions
 * strips each pattern once to its bare glob, noting whether it is held against the path or the
 * name and whether it is for folders only. Matches then tries the patterns in order and stops at
 * the first hit. GlobMatch does the comparing and hands each bracketed set to MatchSet.
 */
#include "search/ScanFilter.h"

namespace {

constexpr size_t kNone = std::string_view::npos;

bool Between(unsigned char c, char lo, char hi) { return c >= (unsigned char)lo && c <= (unsigned char)hi; }

// Whether name is a POSIX class; in sets c to whether c belongs to it.
bool InClass(std::string_view name, unsigned char c, bool& in) {
  // Fixed ASCII ranges keep the locale out; bytes from 0x80 up belong to no class.
  const bool upper = Between(c, 'A', 'Z'), lower = Between(c, 'a', 'z'), digit = Between(c, '0', '9');
  const bool graph = Between(c, '!', '~');
  if (name == "alpha") in = upper || lower;
  else if (name == "digit") in = digit;
  else if (name == "alnum") in = upper || lower || digit;
  else if (name == "upper") in = upper;
  else if (name == "lower") in = lower;
  else if (name == "xdigit") in = digit || Between(c, 'a', 'f') || Between(c, 'A', 'F');
  else if (name == "space") in = c == ' ' || Between(c, '\t', '\r');
  else if (name == "blank") in = c == ' ' || c == '\t';
  else if (name == "punct") in = graph && !upper && !lower && !digit;
  else if (name == "graph") in = graph;
  else if (name == "print") in = graph || c == ' ';
  else if (name == "cntrl") in = c < 0x20 || c == 0x7F;
  else return false;
  return true;
}

// The set that starts with the "[" at p[i]: whether c is in it, and the
// index after its "]"; kNone when the set has no "]".
size_t MatchSet(std::string_view p, size_t i, unsigned char c, bool& matched) {
  size_t j = i + 1;
  bool negate = false;
  if (j < p.size() && (p[j] == '!' || p[j] == '^')) {
    negate = true;
    ++j;
  }
  bool in = false;
  // A "]" in first place, also after "!" or "^", is a member and not the end: "[]a]" holds "]" and
  // "a".
  for (bool first = true;; first = false) {
    if (j >= p.size()) return kNone;
    unsigned char lo = static_cast<unsigned char>(p[j]);
    if (lo == ']' && !first) {
      ++j;
      break;
    }
    if (lo == '[' && j + 1 < p.size() && p[j + 1] == ':') {
      const size_t end = p.find(":]", j + 2);
      bool inClass = false;
      // An unknown class name is no error: its "[" is then taken as an ordinary member.
      if (end != kNone && InClass(p.substr(j + 2, end - j - 2), c, inClass)) {
        in = in || inClass;
        j = end + 2;
        continue;
      }
    }
    if (lo == '\\') {
      if (++j >= p.size()) return kNone;
      lo = static_cast<unsigned char>(p[j]);
    }
    ++j;
    unsigned char hi = lo;
    // A "-" right before "]" is a member itself, so "[a-]" holds "a" and "-". A reversed range
    // such as "z-a" holds nothing.
    if (j + 1 < p.size() && p[j] == '-' && p[j + 1] != ']') {
      j += 1;
      if (p[j] == '\\' && j + 1 < p.size()) ++j;
      hi = static_cast<unsigned char>(p[j++]);
    }
    if (c >= lo && c <= hi) in = true;
  }
  matched = in != negate;
  return j;
}

}  // namespace

bool GlobMatch(std::string_view p, std::string_view t, bool pathname) {
  size_t pi = 0, ti = 0;
  size_t starP = kNone, starT = 0;  // after the last "*", and where its match ends
  while (ti < t.size()) {
    if (pi < p.size()) {
      const auto pc = static_cast<unsigned char>(p[pi]);
      const auto tc = static_cast<unsigned char>(t[ti]);
      if (pc == '*') {
        while (pi < p.size() && p[pi] == '*') ++pi;
        // The star first matches nothing; these two positions are where a later mismatch resumes.
        starP = pi;
        starT = ti;
        continue;
      }
      bool ok;
      size_t next = pi + 1;
      if (pc == '?') {
        ok = !(pathname && tc == '/');
      } else if (pc == '[') {
        bool in = false;
        const size_t end = MatchSet(p, pi, tc, in);
        if (end == kNone) {
          // next still points just past the "[", so the rest of the pattern is matched as ordinary
          // text.
          ok = tc == '[';
        } else {
          ok = in && !(pathname && tc == '/');
          next = end;
        }
      } else if (pc == '\\' && pi + 1 < p.size()) {
        ok = tc == static_cast<unsigned char>(p[pi + 1]);
        next = pi + 2;
      } else {
        ok = tc == pc;
      }
      if (ok) {
        pi = next;
        ++ti;
        continue;
      }
    }
    // A mismatch: the last "*" takes one byte more, if it can.
    if (starP == kNone || (pathname && t[starT] == '/')) return false;
    // Only the latest star is retried. With "a*b" on "acbb" it grows over "c", then over the first
    // "b", before the pattern and the text end together.
    ti = ++starT;
    pi = starP;
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

TExclusions::TExclusions(const std::vector<std::string>& patterns) {
  for (std::string glob : patterns) {
    unsigned kind = kAnyEntry;
    // Trailing slashes go first, so they don't count as a path: "build/" matches a folder's name
    // at any depth, "/build/" only one directly in the search folder.
    while (!glob.empty() && glob.back() == '/') {
      glob.pop_back();
      kind = kFoldersOnly;
    }
    const size_t lead = glob.find_first_not_of('/');
    if (lead == std::string::npos) continue;  // nothing but slashes: matches no entry
    bool onPath = lead > 0;
    glob.erase(0, lead);
    if (glob.find('/') != std::string::npos) onPath = true;
    NeedsPath_ = NeedsPath_ || onPath;
    Patterns_.push_back({std::move(glob), onPath, kind});
  }
}

bool TExclusions::Matches(std::string_view name, std::string_view relativePath, unsigned kinds) const {
  for (const TPattern& pattern : Patterns_) {
    // With kAnyEntry alone, patterns for folders only are skipped.
    if ((pattern.Kind & kinds) == 0) continue;
    if (pattern.OnPath ? GlobMatch(pattern.Glob, relativePath, true) : GlobMatch(pattern.Glob, name, false))
      return true;
  }
  return false;
}
