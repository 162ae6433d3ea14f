// timerec fields and texts, day names and the processor clocks.
#include "baselib/runtime/timerec.h"

#include <ctime>

#include "baselib/runtime/exception.h"

namespace {

// Index 0 is the December of the year before.
constexpr int kMonthDays[13] = {31, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr const char* kMonthNames[13] = {"",    "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

timerec::timerec(int u) { now(u); }

timerec::timerec(int64_t t, int u) : time(t) { set_fields(u); }

void timerec::set_fields(int u) {
  utc = u;
  std::time_t t = static_cast<std::time_t>(time);
  std::tm parts{};
  if (u)
    gmtime_r(&t, &parts);
  else
    localtime_r(&t, &parts);
  second = parts.tm_sec;
  minute = parts.tm_min;
  hour = parts.tm_hour;
  day = parts.tm_mday;
  // struct tm counts months and days of the year from 0 and years from 1900; the record keeps
  // months 1..12, days of the year from 1 and full years.
  month = parts.tm_mon + 1;
  year = parts.tm_year + 1900;
  weekday = parts.tm_wday;
  yearday = parts.tm_yday + 1;
  dst = parts.tm_isdst;
}

void timerec::now(int u) {
  time = static_cast<int64_t>(std::time(nullptr));
  set_fields(u);
}

void timerec::add_days(int n) {
  // Widening before the product matters: 25000 days are 2160000000 seconds, more than a 32-bit int
  // holds.
  time += static_cast<int64_t>(n) * 86400;
  set_fields(utc);
}

void timerec::subtract(const timerec& o) {
  // Brings a field back into its range and returns what it borrowed.
  auto borrow = [](int32_t& field, int span) {
    if (field >= 0) return 0;
    field += span;
    return 1;
  };
  // Each field is settled before the next larger one, which pays its borrow. 10:00:05 minus
  // 09:59:50 gives second -45, so 15; minute 0 - 1 - 59 = -60, so 0; hour 10 - 1 - 9 = 0.
  second -= o.second;
  minute -= borrow(second, 60);
  minute -= o.minute;
  hour -= borrow(minute, 60);
  hour -= o.hour;
  if (borrow(hour, 24)) {
    // Day of the year and day of the month both count days, so both pay for the borrowed hours.
    yearday -= 1;
    day -= 1;
  }
  yearday -= o.yearday;
  year -= borrow(yearday, 365);
  year -= o.year;
  day -= o.day;
  int before = month - 1;  // the month table's index of the month before
  if (before < 0 || before > 12) before = 0;
  // A borrowed month has the length of the one before this record's: March 2 minus February 27 is
  // -25 + 28 = 3 days, and the month becomes 3 - 1 - 2 = 0.
  month -= borrow(day, kMonthDays[before]);
  month -= o.month;
}

bstring& timerec::stamp_text(bstring& text) const {
  return text.assign(format_text("%02d:%02d:%02d %d/%d/%02d", hour, minute, second, month, day, year - 2000).c_str());
}

bstring& timerec::date_text(bstring& text) const {
  return text.assign(format_text("%d/%d/%02d", month, day, year - 2000).c_str());
}

bstring& timerec::duration_text(bstring& text) const {
  // A difference of 2 days 03:04:05 prints as 51:04:05; months and years are not counted in.
  return text.assign(format_text("%02d:%02d:%02d", hour + 24 * day, minute, second).c_str());
}

bstring& timerec::append_time(bstring& text) const {
  return text.append(format_text("%02d:%02d:%02d", hour, minute, second).c_str());
}

bstring& day_text(bstring& text, int n) {
  // The upper bound also keeps the loop below inside the month table. Day 60 becomes 29 after
  // January and 1 after February: "Mar 1".
  if (n < 1 || n > 365) return text.assign(format_text("%s %d", kMonthNames[1], n).c_str());
  int m = 1;
  while (n > kMonthDays[m]) n -= kMonthDays[m++];
  return text.assign(format_text("%s %d", kMonthNames[m], n).c_str());
}

uint64_t cpu_time_ms() {
  std::timespec ts{};
  if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts) == 0)
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  std::clock_t c = std::clock();
  // std::clock reports failure as -1, which becomes 0 here.
  return c < 0 ? 0 : static_cast<uint64_t>(c) * 1000u / CLOCKS_PER_SEC;
}

// Unsigned subtraction carries over the wrap: a reading of 10 with start 4294967290 gives 16.
uint32_t clock_ms_at(uint64_t cpu_ms, uint32_t start) { return static_cast<uint32_t>(cpu_ms) - start; }

uint32_t clock_secs_at(uint64_t cpu_ms, uint32_t start) {
  // With a reading of 5 s and start 42949670, one added period gives 42949677 and the result 7; a
  // larger start may take several periods.
  uint64_t q = cpu_ms / 1000u;
  while (q < start) q += 42949672u;  // 2^32 hundredths of a second
  return static_cast<uint32_t>(q - start);
}

uint32_t clock_ms(uint32_t start) { return clock_ms_at(cpu_time_ms(), start); }
uint32_t clock_secs(uint32_t start) { return clock_secs_at(cpu_time_ms(), start); }
