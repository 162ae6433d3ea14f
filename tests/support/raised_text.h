// Test helper: the text of the rt_exception a call raises, or "<none>" when it returns.
#pragma once
#include <string>

#include "baselib/runtime/exception.h"

template <class F>
std::string raised_text(F&& f) {
  try {
    f();
  } catch (const rt_exception& e) {
    return e.text() ? e.text() : "";
  }
  return "<none>";
}
