/*
 * Checks the line word and saved name of five command kinds, and that reading a saved name back
 * takes exact spellings only.
 */
#include "results/CommandKind.h"

#include <gtest/gtest.h>

// The spellings are part of the result file, the journal and the lines shown:
// they never change.
TEST(CommandKind, SpellingsOfLinesAndFiles) {
  struct Case {
    TCommandKind kind;
    const char* word;
    const char* name;
  } cases[] = {
      {TCommandKind::Delete, "Delete: ", "delete"}, {TCommandKind::Move, "Move: ", "move"},
      {TCommandKind::Copy, "Copy: ", "copy"},       {TCommandKind::Link, "Link: ", "link"},
      {TCommandKind::Clone, "Clone: ", "clone"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LineWord(c.kind), c.word);
    EXPECT_EQ(SavedName(c.kind), c.name);
    // Starts at a wrong kind, Move for "delete" and Delete otherwise, so a call that returns true
    // without setting it fails.
    TCommandKind read = c.kind == TCommandKind::Delete ? TCommandKind::Move : TCommandKind::Delete;
    EXPECT_TRUE(KindOfSavedName(c.name, read)) << c.name;
    EXPECT_EQ(read, c.kind) << c.name;
  }
}

TEST(CommandKind, OtherNamesAreNoKind) {
  for (const char* name : {"", "Delete", "delete ", "trash", "Delete: ", "mov"}) {
    // A refused name must leave the caller's value untouched, so Clone has to survive.
    TCommandKind kind = TCommandKind::Clone;
    EXPECT_FALSE(KindOfSavedName(name, kind)) << name;
    EXPECT_EQ(kind, TCommandKind::Clone) << name;
  }
}
