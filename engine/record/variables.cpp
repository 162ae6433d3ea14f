// Declared-variable records.
#include "engine/record/variables.h"

#include "engine/record/idrec.h"

// Fills a variable's record from its entry and appends it to the vector.
variablerec::variablerec(idrec* e, const textlocator& where, int k)
    : entry(e), loc(where), kind(static_cast<uint8_t>(k)) {
  if (e) name.assign(e->name);
}

int variablevector::new_variable(idrec* e, const textlocator& where, int k) {
  // The lambda captures the parameters by reference, so it must run before this returns.
  return append([&] { return new variablerec(e, where, k); });
}
