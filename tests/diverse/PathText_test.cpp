/*
 * Feeds PlainPathText raw paths and their expected plain forms: repeated slashes and single-dot
 * components go, while double-dot components, dots within names and bytes that are not UTF-8 stay.
 */
#include "diverse/PathText.h"

#include <gtest/gtest.h>

TEST(PlainPathText, ReadsPathsAsTheSystemDoes) {
  const std::pair<const char*, const char*> cases[] = {
      {"/a/b", "/a/b"},
      {"/a//b", "/a/b"},
      {"//a///b//", "/a/b/"},
      {"/a/./b", "/a/b"},
      {"/a/././b", "/a/b"},
      {"/d/.", "/d/"},
      {"/.", "/"},
      {"/", "/"},
      {"", ""},
      {"/a/../b", "/a/../b"},  // a link on the way may lead elsewhere
      {"/a/..", "/a/.."},
      {"/a/.b/c.", "/a/.b/c."},
      {"/a/.../b", "/a/.../b"},
      {"a//./b", "a/b"},
      {"/\xff//\xfe", "/\xff/\xfe"},
  };
  for (const auto& [path, plain] : cases) EXPECT_EQ(PlainPathText(path), plain) << path;
}
