#pragma once
// The ignore list (diverse/IgnoreList.h) applied to the groups of a
// similar-pictures search before they are shown. A picture leaves its group
// as a file leaves a group of identical files: when it is ignored against
// every other picture of it. A group whose first picture leaves is led by
// the next that stays; the distances are taken from it again, and a
// picture farther than maxDistance from it leaves too, so every picture of
// a group still lies within the distance of the group's first. A group
// left with one picture goes.

#include <cstddef>
#include <vector>

#include "diverse/IgnoreList.h"
#include "pictures/SimilarPictures.h"

// result as RunSimilarPictures gives it; the groups keep their order and
// their numbers run from 1 again. Returns how many pictures left.
size_t DropIgnoredPictures(std::vector<TSimilarPicture>& result, const TIgnoreList& list, int maxDistance);
