/*
 * Compares FormatTime with the C library's own rendering of the same seconds in the process's time
 * zone, so no zone is written into the expectations.
 */
#include "diverse/FormatTime.h"

#include <ctime>
#include <gtest/gtest.h>

// The local time, as the C library writes it.
static QString LocalText(std::time_t t) {
  struct tm local {};
  ::localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return QString::fromLatin1(text);
}

TEST(FormatTime, LocalDateAndTimeToTheSecond) {
  for (const int64_t t : {int64_t(0), int64_t(1), int64_t(951782400), int64_t(1709301909), int64_t(-86401),
                          int64_t(4102444799)})
    EXPECT_EQ(FormatTime(t), LocalText(std::time_t(t))) << t;
}
