// dvectorv: copying one vector into every slot.
#include "baselib/containers/dvectorv.h"

void dvectorv::copy_to_each(const dvector& v) {
  for (int i = kBase; i < kBase + len; ++i) {
    if (!buf[i]) buf[i] = new dvector();
    buf[i]->copy(v);
  }
}
