#pragma once
// Automatic marking: delete commands for many files at once, either every
// file but the first of each group, or every file in a folder. Files that
// already have a command are left alone.

#include <string>
#include <string_view>
#include <vector>

#include "results/ResultModel.h"

class TCommandList;

// Every file but the first of each group that has no command yet, in
// result order. The first file is skipped whatever its state.
std::vector<TResultFile*> FilesAllButFirst(const TResultModel& model);

// Every unmarked file whose folder is folder (letter case ignored) or, with
// subfolders, lies below it. A folder given without a trailing '/' is taken
// as if it had one, so "/data" never reaches into "/data2/". An empty folder
// matches nothing. Bytes that are not UTF-8 are compared exactly.
std::vector<TResultFile*> FilesInFolder(const TResultModel& model, std::string_view folder,
                                        bool withSubfolders);

// Both add the delete commands (and marks) and return how many were added.
int MarkAllButFirst(TCommandList& commands);
int MarkInFolder(TCommandList& commands, std::string_view folder, bool withSubfolders);

// Text without any '&' (menu captions carry accelerator markers).
std::string StripAmpersands(std::string_view text);

// The path in upper case for comparing: valid UTF-8 upper-cased code
// point by code point, other bytes kept apart so that two different names
// never fold to the same key.
std::u32string FoldCase(std::string_view path);
