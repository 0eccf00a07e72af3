// Times applying a long folder list that comes in descending order, as a
// hostile or damaged "LastParam" or parameter file brings it: inserting the
// folders one by one (what the window did) against ApplyParamUpdate.
// Usage: params_bench [folders] [--skip-one-by-one]   (bench/params.sh builds it)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "settings/Params.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  const long count = argc > 1 ? std::atol(argv[1]) : 160000;
  const bool skipOneByOne = argc > 2 && std::strcmp(argv[2], "--skip-one-by-one") == 0;

  // "/data/f0159999/;/data/f0159998/;...>100>1>": descending, every folder new.
  std::string lastParam;
  char folder[64];
  for (long i = count - 1; i >= 0; --i) {
    std::snprintf(folder, sizeof folder, "/data/f%07ld/;", i);
    lastParam += folder;
  }
  lastParam += ">100>1>";
  std::printf("%ld folders in descending order, LastParam of %.2f MB (limit %zu MB)\n", count,
              double(lastParam.size()) / (1 << 20), kParamTextLimit >> 20);

  auto start = std::chrono::steady_clock::now();
  const TParamUpdate update = ParseLastParam(lastParam);
  std::printf("%-45s %8.3f s\n", "parse", Seconds(start));
  if (update.TooLarge) {
    std::printf("refused as too large\n");
    return 0;
  }

  start = std::chrono::steady_clock::now();
  TSearchParams params;
  ApplyParamUpdate(update, params);
  std::printf("%-45s %8.3f s  (%d folders listed)\n", "apply (ApplyParamUpdate)", Seconds(start),
              params.Folders.Count());

  if (!skipOneByOne) {
    start = std::chrono::steady_clock::now();
    TSearchPathList oneByOne;
    for (const std::string& f : update.AddFolders) oneByOne.Insert(f);
    std::printf("%-45s %8.3f s  (same list: %s)\n", "apply one by one (TSearchPathList::Insert)", Seconds(start),
                oneByOne.Items() == params.Folders.Items() ? "yes" : "NO");
  }
  return 0;
}
