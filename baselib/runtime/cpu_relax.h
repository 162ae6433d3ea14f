// The pause of a spinning wait: tells the processor the loop waits on memory.
#pragma once

inline void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}
