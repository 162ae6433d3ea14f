// timerec texts and differences, day names, and the processor clocks across wrap-around.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "baselib/runtime/timerec.h"

namespace {

// timegm reads the fields as UTC, so the expected texts don't depend on the time zone of the
// machine. A tm counts years from 1900 and months from 0.
int64_t utc_time(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return static_cast<int64_t>(timegm(&t));
}

}  // namespace

TEST(TimeRec, FieldsAndTexts) {
  timerec t(utc_time(2006, 3, 7, 15, 5, 0), 1);
  EXPECT_EQ(t.year, 2006);
  EXPECT_EQ(t.month, 3);
  EXPECT_EQ(t.weekday, 2);  // a Tuesday
  // Counted from 1: 31 + 28 + 7 = 66.
  EXPECT_EQ(t.yearday, 66);
  bstring text;
  EXPECT_STREQ(t.stamp_text(text).c_str(), "15:05:00 3/7/06");
  EXPECT_STREQ(t.date_text(text).c_str(), "3/7/06");
  // append_time keeps what the text holds, while stamp_text and date_text replace it.
  text = "at ";
  EXPECT_STREQ(t.append_time(text).c_str(), "at 15:05:00");
  // March 7 + 25 days would be March 32, so the month has to carry to April 1.
  t.add_days(25);
  EXPECT_STREQ(t.date_text(text).c_str(), "4/1/06");
  timerec far(utc_time(2040, 1, 2, 3, 4, 5), 1);  // past the 32-bit time range
  EXPECT_STREQ(far.stamp_text(text).c_str(), "03:04:05 1/2/40");
}

TEST(TimeRec, SubtractBorrowsAcrossTheMonth) {
  timerec end(utc_time(2006, 2, 1, 0, 0, 10), 1);
  timerec start(utc_time(2006, 1, 31, 23, 59, 30), 1);
  end.subtract(start);
  // Each field borrows from the next: 10 - 30 gives 40 seconds, 0 - 59 - 1 gives 0 minutes, 0 - 23
  // - 1 gives 0 hours, and 1 - 31 - 1 gives 0 days once January's 31 are added.
  EXPECT_EQ(end.hour, 0);
  EXPECT_EQ(end.minute, 0);
  EXPECT_EQ(end.second, 40);
  EXPECT_EQ(end.day, 0);
  bstring text;
  EXPECT_STREQ(end.duration_text(text).c_str(), "00:00:40");
  timerec later(utc_time(2006, 3, 3, 1, 2, 3), 1);
  later.subtract(timerec(utc_time(2006, 3, 1, 0, 0, 0), 1));
  // Days go into the hours: 2 * 24 + 1 = 49.
  EXPECT_STREQ(later.duration_text(text).c_str(), "49:02:03");
}

TEST(TimeRec, DayText) {
  const struct {
    int n;
    // Day 59 is 31 + 28, so the months are those of a 365-day year; 366 lies past its end and
    // keeps its number.
    const char* text;
  } cases[] = {{1, "Jan 1"}, {31, "Jan 31"}, {59, "Feb 28"}, {60, "Mar 1"}, {365, "Dec 31"}, {366, "Jan 366"}};
  bstring text;
  for (const auto& c : cases) EXPECT_STREQ(day_text(text, c.n).c_str(), c.text) << c.n;
}

TEST(ProcessorClock, MillisecondsAcrossTheThirtyTwoBitWrap) {
  const uint64_t wrap = uint64_t{1} << 32;
  uint32_t start = clock_ms_at(wrap - 100, 0);
  // Differences are taken modulo 2^32: 100 ms before the wrap and 50 after it make 150.
  EXPECT_EQ(clock_ms_at(wrap + 50, start), 150u);
  EXPECT_EQ(clock_ms_at(3 * wrap + 7, clock_ms_at(3 * wrap - 3, 0)), 10u);
  EXPECT_EQ(clock_secs_at(5000, 3), 2u);
  // 5 seconds is less than the start, so a period is added: 5 - 42949670 + 42949672 = 7.
  EXPECT_EQ(clock_secs_at(5000, 42949670), 7u);  // a start from before a wrap of the old clock
}

TEST(ProcessorClock, FiguresAreMillisecondsOfProcessorTime) {
  uint32_t start = clock_ms(0);
  std::clock_t c0 = std::clock();
  // volatile keeps the compiler from dropping the additions. The loop has to burn processor time,
  // since sleeping would hardly move these clocks.
  volatile double sink = 0;
  while (std::clock() - c0 < CLOCKS_PER_SEC / 10) sink = sink + 1.0;
  uint32_t ms = clock_ms(start);
  double by_clock = 1000.0 * static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
  EXPECT_NEAR(ms, by_clock, 20.0);
  EXPECT_GE(ms, 90u);
}
