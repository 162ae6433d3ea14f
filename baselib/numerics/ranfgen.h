// Uniform random generator: three linear congruential sequences behind a shuffle table.
#pragma once
#include <cstdint>
#include <mutex>

class ranfgen {
 public:
  static constexpr int kTableSize = 97;

  // Seeded from the clock (seconds).
  ranfgen();
  ranfgen(const ranfgen&) = delete;
  ranfgen& operator=(const ranfgen&) = delete;

  void seed(uint32_t s);
  // Next deviate in [0, 1).
  double next();

 private:
  void seed_locked(uint32_t s);
  void advance12();
  double table_value() const { return (ix1 + ix2 * rm2) * rm1; }

  int32_t ix1 = 0;
  int32_t ix2 = 0;
  int32_t ix3 = 0;
  double rm1 = 0;
  double rm2 = 0;
  double table[kTableSize] = {};
  // Generators are shared by a solver thread and its workers; a draw is a
  // read-modify-write of the whole state, so it is serialised.
  std::mutex lock_;
};

// The program-wide generator, built and seeded from the clock before main.
ranfgen& program_ranfgen();
double ranf();
void ranf_seed(uint32_t s);
