// Calendar record of a moment with the texts of logs and run banners, and the processor clocks.
#pragma once
#include <cstdint>

#include "baselib/runtime/bstring.h"

// The time value is kept in 64 bits so that moments after 2038 stay right.
class timerec {
 public:
  explicit timerec(int utc = 0);
  timerec(int64_t time_value, int utc);

  void set_fields(int utc);
  void now(int utc);
  void add_days(int n);
  // This record becomes the difference this - other, field by field with borrows.
  void subtract(const timerec& other);

  bstring& stamp_text(bstring& text) const;     // "hh:mm:ss m/d/yy"
  bstring& date_text(bstring& text) const;      // "m/d/yy"
  bstring& duration_text(bstring& text) const;  // "hh:mm:ss" with days counted into the hours
  bstring& append_time(bstring& text) const;    // appends "hh:mm:ss"

  int64_t time = 0;
  int32_t utc = 0;
  int32_t second = 0;
  int32_t minute = 0;
  int32_t hour = 0;
  int32_t day = 0;
  int32_t month = 0;
  int32_t year = 0;
  int32_t weekday = 0;
  int32_t yearday = 0;
  int32_t dst = 0;
};

// "Mon d" for a day of the year 1..365 (February of 28 days); otherwise "Jan n".
bstring& day_text(bstring& text, int n);

// Processor time of the process in milliseconds, modulo 2^32, minus start
// (modulo 2^32): a difference stays right across the wrap of the 32-bit count
// as long as less than 2^32 ms (about 49.7 days) lie between the readings.
// clock_ms(0) gives the start value for later calls.
uint32_t clock_ms(uint32_t start);
// Processor time in whole seconds minus start; a start above the reading is
// taken as from before a wrap of the old 32-bit clock of hundredths.
uint32_t clock_secs(uint32_t start);

// The same from a given processor time in milliseconds.
uint32_t clock_ms_at(uint64_t cpu_ms, uint32_t start);
uint32_t clock_secs_at(uint64_t cpu_ms, uint32_t start);
// Processor time of the process in milliseconds.
uint64_t cpu_time_ms();
