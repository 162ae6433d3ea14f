// Test helper: runs a call and hands back the rt_exception it raised (kind 0 when none).
#pragma once
#include "baselib/runtime/exception.h"

template <class Fn>
rt_exception raised(Fn&& fn) {
  try {
    fn();
  } catch (const rt_exception& e) {
    return e;
  }
  return rt_exception();
}

// The text of the raised exception, or "no error".
template <class Fn>
std::string raised_text(Fn&& fn) {
  rt_exception e = raised(fn);
  return e.text() ? e.text() : "no error";
}
