// Uniform random generator and the program-wide instance.
#include "baselib/numerics/ranfgen.h"

#include <ctime>

#include "baselib/runtime/exception.h"

namespace {

constexpr int32_t kM1 = 259200, kA1 = 7141, kC1 = 54772;
constexpr int32_t kM2 = 134456, kA2 = 8121, kC2 = 28411;
constexpr int32_t kM3 = 243000, kA3 = 4561, kC3 = 51349;

// Forces the program-wide generator into existence during static initialisation.
[[maybe_unused]] ranfgen& program_instance = program_ranfgen();

}  // namespace

ranfgen::ranfgen() { seed(static_cast<uint32_t>(std::time(nullptr))); }

void ranfgen::seed(uint32_t s) {
  std::lock_guard<std::mutex> hold(lock_);
  seed_locked(s);
}

void ranfgen::seed_locked(uint32_t s) {
  rm1 = 1.0 / kM1;
  rm2 = 1.0 / kM2;
  // The first sum wraps as an unsigned number; every product below fits in 32 bits.
  int32_t a = static_cast<int32_t>((s + static_cast<uint32_t>(kC1)) % static_cast<uint32_t>(kM1));
  a = (a * kA1 + kC1) % kM1;
  ix2 = a % kM2;
  ix1 = (kA1 * a + kC1) % kM1;
  ix3 = ix1 % kM3;
  for (double& slot : table) {
    advance12();
    slot = table_value();
  }
}

void ranfgen::advance12() {
  ix1 = (kA1 * ix1 + kC1) % kM1;
  ix2 = (kA2 * ix2 + kC2) % kM2;
}

double ranfgen::next() {
  std::lock_guard<std::mutex> hold(lock_);
  advance12();
  ix3 = (kA3 * ix3 + kC3) % kM3;
  int32_t j = (kTableSize * ix3) / kM3;
  if (j < 0 || j >= kTableSize) raise_uncle("BAD RANF");
  double result = table[j];
  table[j] = table_value();
  return result;
}

ranfgen& program_ranfgen() {
  static ranfgen generator;
  return generator;
}

double ranf() { return program_ranfgen().next(); }

void ranf_seed(uint32_t s) { program_ranfgen().seed(s); }
