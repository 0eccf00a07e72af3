/*
 * Runs InFolder over pairs of path and folder: the folder with and without its final slash, the
 * root, empty strings, and names that merely begin with the folder's text, as /a/bc does with
 * /a/b.
 */
#include "diverse/PathParts.h"

#include <gtest/gtest.h>

TEST(InFolder, WholeComponentsBelowTheFolder) {
  struct Case {
    const char* path;
    const char* folder;
    bool in;
  } cases[] = {
      {"/a/b/x", "/a/b/", true},
      {"/a/b/x", "/a/b", true},  // a folder without its final '/'
      {"/a/b/c/x", "/a/b", true},
      {"/a/bc", "/a/b", false},
      {"/a/bc/x", "/a/b/", false},
      {"/a/b", "/a/b/", false},
      {"/a/b", "/a/b", false},  // the folder itself lies not below it
      {"/a/b/", "/a/b/", true},
      {"/a/b/", "/a/b", true},
      {"/x", "/", true},
      {"/", "/", true},
      {"/a/b/x", "", false},
      {"", "/", false},
      {"/a/", "/a/b/", false},
      {"/a/b/x\xff", "/a/b", true},
  };
  for (const Case& c : cases) EXPECT_EQ(InFolder(c.path, c.folder), c.in) << c.path << " in " << c.folder;
}
