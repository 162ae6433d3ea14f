// A worker's engine record: its own evaluation contexts, elements and locators,
// so that workers never share mutable evaluation state.
#pragma once
#include "baselib/containers/lvector.h"
#include "engine/expr/element.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/locator.h"

class bstringvector;
class pderec;
class pdeowner;

class mrvnTLS {
 public:
  static constexpr int kContexts = 4;

  // Members are made in declaration order; a failure destroys those already made.
  // Evaluator k has element k and locator k for its home.
  mrvnTLS();
  ~mrvnTLS();
  mrvnTLS(const mrvnTLS&) = delete;
  mrvnTLS& operator=(const mrvnTLS&) = delete;

  // Stores the problem, its owner and its name lists and binds the four evaluators
  // (each back on its home).
  void bind(pderec* problem);

  // The calling thread's engine record, made on first use and deleted when the thread ends.
  static mrvnTLS* of_thread();

  // Set when the record is bound to a problem; unset until then.
  pderec* problem = nullptr;
  pdeowner* owner = nullptr;
  bstringvector* coord_names = nullptr;
  bstringvector* var_names = nullptr;

  evaluator evaluators[kContexts];
  element elements[kContexts];
  locator locators[kContexts];
  lvector work[3];
  // The element vector and face integral of the cell passes, kept from pass to pass
  // so that a warm pass allocates nothing.
  dmatrix pass_matrix;
  dvector pass_face;
};
