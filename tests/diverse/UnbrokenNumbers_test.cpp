// Numbers in shown texts keep their digit groups on one line: the blanks
// between groups become no-break spaces, every other blank stays.
#include "diverse/UnbrokenNumbers.h"

#include <gtest/gtest.h>

#include "diverse/FormatSize.h"

namespace {

QString Shown(const char* text) {
  QString s = QString::fromUtf8(text);
  s.replace(QChar('_'), kDigitGroupSpace);  // "_" stands for a no-break space below
  return s;
}

TEST(UnbrokenNumbers, JoinsTheGroupsOfANumberOnly) {
  const struct {
    const char* Text;
    const char* Expected;
  } cases[] = {
      {"read 125 829 120 bytes", "read 125_829_120 bytes"},
      {"1 048 576", "1_048_576"},
      {"12 345 and 678 901", "12_345 and 678_901"},
      {"step 2 of 4", "step 2 of 4"},          // single digits are no groups
      {"files: 12 1234", "files: 12 1234"},    // four digits after: another number
      {"in 3 files 999 bytes", "in 3 files 999 bytes"},
      {"(5 000)", "(5_000)"},
      {"", ""},
      {"Удалено: 2 097 152 байт", "Удалено: 2_097_152 байт"},
  };
  for (const auto& c : cases) EXPECT_EQ(UnbrokenNumbers(QString::fromUtf8(c.Text)), Shown(c.Expected)) << c.Text;
}

TEST(UnbrokenNumbers, SizesShownKeepTheStoredFormApartFromTheirSpaces) {
  for (const int64_t value : {int64_t(0), int64_t(999), int64_t(1000), int64_t(125829120), int64_t(-1234567)}) {
    QString stored = QString::fromStdString(FormatSize(value));
    EXPECT_EQ(FormatSizeShown(value), stored.replace(' ', kDigitGroupSpace)) << value;
    EXPECT_FALSE(FormatSizeShown(value).contains(' ')) << value;
  }
  // The stored form (reports, result files) still uses plain blanks.
  EXPECT_EQ(FormatSize(1048576), "1 048 576");
}

}  // namespace
