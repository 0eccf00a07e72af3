#pragma once
// "Not duplicates" from the result's context menu: the pairs go on the
// ignore list of the settings, and the result hides them at once, as every
// later search does.

#include <string>
#include <vector>

class TResultPage;
class TSettings;
class TWindowServices;

// sets: each the paths of one group's files, ignored against each other.
// Says so when no set holds two files. Returns whether the list changed.
bool IgnoreFiles(TWindowServices& services, TSettings& settings, TResultPage& page,
                 const std::vector<std::vector<std::string>>& sets);
