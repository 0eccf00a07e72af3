#pragma once
// Parts of a path, as bytes.

#include <string>
#include <string_view>

// Folder part of a path, up to and including its last '/' ("" when none).
std::string_view FolderOf(std::string_view path);
// Name part of a path, after its last '/'.
std::string_view NameOf(std::string_view path);
// Parent of an absolute folder without a trailing '/' ("/" stays "/").
std::string ParentOf(const std::string& folder);
// The folder with one '/' at its end ("" becomes "/").
std::string WithSlash(std::string folder);
// Whether path lies below folder, on whole components ("/a/bc" is not in
// "/a/b"). A folder without its final '/' counts as having one; a path
// equal to the folder is in it only when both end with '/'.
bool InFolder(std::string_view path, std::string_view folder);
