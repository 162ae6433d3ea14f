// The problem's declared variables, one record each.
#pragma once
#include <cstdint>

#include "baselib/runtime/bstring.h"
#include "baselib/runtime/textlocator.h"
#include "engine/record/record_table.h"

class idrec;

class variablerec : counted<variablerec> {
 public:
  // The name is copied from the entry; the error weight starts at 1.
  variablerec(idrec* entry, const textlocator& where, int kind);

  bstring name;
  idrec* entry = nullptr;
  textlocator loc;
  // Set by velocity and time-derivative conditions on the variable.
  uint8_t velocity = 0;
  // 0 a field variable, else a global variable.
  uint8_t kind = 0;
  // The variable's equation holds a time derivative (read by source assembly).
  uint8_t time_deriv = 0;
  uint8_t simplex = 0;
  // The script gave the variable its equation; its initial equation.
  uint8_t has_equation = 0;
  uint8_t has_initial_equation = 0;
  uint8_t nonlinear = 0;
  // Copies of SELECT POINTEQS and POINTERRS.
  uint8_t point_eqs = 0;
  uint8_t point_errs = 0;
  // Upwinded test functions take the basis's place in its equation.
  uint8_t upwinded = 0;
  // The coordinate this variable moves, 0 for none.
  int32_t mover = 0;
  int32_t divgrad = 0;
  // 1..3 for a component of a vector variable.
  int32_t component = 0;
  // Mean magnitude, lowest and highest value (the range of a global variable),
  // the error scale and the THRESHOLD.
  double mean = 0;
  double range_low = 0;
  double range_high = 0;
  double scale = 0;
  double threshold = 0;
  double error_weight = 1.0;
};

class variablevector : public record_table<variablerec, 32> {
 public:
  int new_variable(idrec* entry, const textlocator& where, int kind);
};
