// Test helpers: the rt_exception a call raises (kind 0 when none), or its text.
#pragma once
#include <string>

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

// The text of the raised exception ("" when it has none), or "<none>" when the call returns.
template <class Fn>
std::string raised_text(Fn&& fn) {
  try {
    fn();
  } catch (const rt_exception& e) {
    return e.text() ? e.text() : "";
  }
  return "<none>";
}
