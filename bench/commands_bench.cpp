// Times the command list on a large result: marking all but the first,
// the display lines, finding, cancelling all, and runs of many commands;
// protection judged on disk for many files, an opened result's checks.
// Build: cmake --build build --target commands_bench; run: build/commands_bench [folder]
#include <chrono>
#include <cstdio>
#include <fstream>
#include <ftw.h>
#include <string>
#include <unistd.h>

#include "results/AutoMark.h"
#include "results/Commands.h"
#include "results/ResultFile.h"
#include "search/SearchProgress.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Runs f once and prints that single wall-clock sample, with no warm-up and no average. f returns
// nothing here, so callers hand results out through variables captured by reference.
template <class F>
void Time(const char* what, F&& f) {
  auto start = std::chrono::steady_clock::now();
  f();
  std::printf("%-55s %8.3f s\n", what, Seconds(start));
}

// Each file gets an inode of its own, g * perGroup + f + 1: with ten files per group, file 3 of
// group 2 gets 24. Folder d3 holds file 3 of every group, which is why a single folder later
// yields one command per group.
void BuildFake(TResultModel& model, int groups, int perGroup) {
  for (int g = 0; g < groups; ++g) {
    TResultGroup* group = model.AddGroup(1000 + g);
    for (int f = 0; f < perGroup; ++f)
      model.AddFile(group, "/nowhere/d" + std::to_string(f) + "/file-" + std::to_string(g) + ".bin",
                    {1, ino_t(g * perGroup + f + 1), 1000 + g, 1});
  }
}

}  // namespace

int main(int argc, char** argv) {
  TPlainProgress progress;
  {
    TResultModel model;
    TCommandList list(model);
    Time("result of 100,000 files in 10,000 groups", [&] { BuildFake(model, 10000, 10); });
    int added = 0;
    Time("all but the first (90,000 delete commands)", [&] { added = MarkAllButFirst(list); });
    // The lengths are summed and printed at the end of the block, so the text built for each row
    // is really used.
    size_t chars = 0;
    Time("every display line of the list", [&] {
      for (int row = 0; row < list.Count(); ++row) chars += size_t(list.DisplayLine(row).size());
    });
    Time("cancel all", [&] { list.Clear(); });
    // BuildFake wrote "/nowhere/d3/" in lower case, so reaching the 10,000 files takes a
    // comparison that ignores case.
    Time("all in folder /NOWHERE/D3/ (10,000 commands)", [&] { added = MarkInFolder(list, "/NOWHERE/D3/", true); });
    // Emptied first, so the runs below start from the 90,000 delete commands alone.
    list.Clear();
    MarkAllButFirst(list);
    Time("run of 90,000 commands, all failing (files absent)", [&] { RunCommands(list, progress, {}); });
    Time("second run of the same 90,000 failed lines", [&] { RunCommands(list, progress, {}); });
    std::printf("  (%d lines, %zu characters shown)\n", list.Count(), chars);
  }

  std::string base = argc > 1 ? argv[1] : "/tmp";
  // The process id keeps two benchmarks running at once out of each other's folder.
  std::string root = base + "/commands_bench-" + std::to_string(::getpid());
  // With the slash for building paths by appending names; root stays without it for mkdir and the
  // final removal.
  std::string folder = root + "/";
  ::mkdir(root.c_str(), 0755);
  {
    TResultModel model;
    TCommandList list(model);
    Time("create 20,000 files in 10,000 groups on disk", [&] {
      for (int g = 0; g < 10000; ++g) {
        TResultGroup* group = model.AddGroup(4);
        for (int f = 0; f < 2; ++f) {
          std::string path = folder + "f" + std::to_string(g) + "-" + std::to_string(f);
          // The temporary stream is closed at the end of this statement, so the four bytes are
          // written out before the identity is read. They match the group size of 4.
          std::ofstream(path) << "same";
          TFileIdentity id;
          ReadFileIdentity(path, id);
          model.AddFile(group, path, id);
        }
      }
    });
    MarkAllButFirst(list);
    TRunSummary s;
    Time("run of 10,000 delete commands", [&] { s = RunCommands(list, progress, {}); });
    std::printf("  (%d done, %d failed, %d groups left)\n", s.Done, s.Failed, model.GroupCount());
  }
  {
    // 1,000 folders five deep, 100 names in each: protection walks each
    // folder up to the root once, whatever the number of its files.
    TResultModel model;
    std::vector<std::string> folders;
    for (int f = 0; f < 1000; ++f) {
      std::string path = folder + "t" + std::to_string(f % 10);
      ::mkdir(path.c_str(), 0755);
      for (int depth = 0; depth < 4; ++depth) {
        // For f = 123 the path is t3/d2-123/d3-123/d4-123/d5-123. The f at the end of each name
        // keeps the chains apart below the ten shared t folders.
        path += "/d" + std::to_string((f / 10 + depth) % 10) + "-" + std::to_string(f);
        ::mkdir(path.c_str(), 0755);
      }
      folders.push_back(path + "/");
    }
    TResultGroup* group = model.AddGroup(4);
    // Only the folders exist on disk, not these files. The folder changes with each file added, so
    // neighbours in the group never share one.
    for (int f = 0; f < 100; ++f)
      for (const std::string& name : folders)
        model.AddFile(group, name + "file-" + std::to_string(f), {1, ino_t(model.FileCount() + 1), 4, 1});
    int protectedFiles = 0;
    Time("protection of 100,000 files in 1,000 folders, on disk", [&] {
      // t3 holds the folders whose number ends in 3, that is 100 of the 1,000, and so 10,000 of
      // the files.
      model.SetProtectedFolders({folder + "t3/", folder + "elsewhere/"});
      // Reading the flags is part of the timed work, so the figure holds whether protection is
      // judged when the folders are set or when a flag is read.
      for (const auto& file : group->Files) protectedFiles += file->Protected;
    });
    std::printf("  (%d protected)\n", protectedFiles);
    TSavedResult saved;
    saved.Folders = {folder};
    TSavedGroup savedGroup;
    savedGroup.Size = 4;
    for (const auto& file : group->Files) savedGroup.Files.push_back(SavedFileOf(file->Path, file->Identity));
    saved.Groups.push_back(std::move(savedGroup));
    TCommandList list(model);
    Time("open a result file of 100,000 files (each looked up)", [&] { OpenSavedResult(saved, model, list); });
  }
  {
    // The same deletions as above, from an opened result: each file is
    // compared with its twin before it goes.
    TResultModel model;
    TCommandList list(model);
    TSavedResult saved;
    saved.Folders = {folder};
    for (int g = 0; g < 10000; ++g) {
      TSavedGroup group;
      group.Size = 4;
      for (int f = 0; f < 2; ++f) {
        // The "o" keeps these names apart from the "f" files of the earlier block, some of which
        // may still be in the folder.
        std::string path = folder + "o" + std::to_string(g) + "-" + std::to_string(f);
        std::ofstream(path) << "same";
        TFileIdentity id;
        ReadFileIdentity(path, id);
        group.Files.push_back(SavedFileOf(path, id));
      }
      saved.Groups.push_back(std::move(group));
    }
    OpenSavedResult(saved, model, list);
    MarkAllButFirst(list);
    int losing = 0;
    // Has to come before the run, while the commands are still pending. Each group keeps its first
    // file unmarked.
    Time("question before a run of 10,000 opened deletions", [&] { losing = GroupsLosingEveryCopy(model, list); });
    TRunSummary s;
    Time("run of 10,000 delete commands of an opened result", [&] { s = RunCommands(list, progress, {}); });
    std::printf("  (%d losing, %d done, %d failed)\n", losing, s.Done, s.Failed);
  }
  ::nftw(root.c_str(), [](const char* p, const struct stat*, int, FTW*) { return ::remove(p), 0; }, 16,
         FTW_DEPTH | FTW_PHYS);
  return 0;
}
