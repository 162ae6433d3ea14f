// Boundary loops: one path of the script as the ordered list of its signed edges.
#pragma once
#include <cstdint>
#include <cstdio>

#include "baselib/containers/lvector.h"
#include "baselib/runtime/bstring.h"
#include "engine/record/record_table.h"

class looprec : counted<looprec> {
 public:
  void print(FILE* file) const;

  int32_t number = 0;
  int32_t base_loop = 0;
  int32_t attribute = 0;
  int32_t sheet = 0;
  bstring name;
  // +e runs edge e from its start joint to its end joint, -e the other way.
  lvector loop_edges;
};

class loopvec : public record_table<looprec, 32> {
 public:
  loopvec() = default;
  ~loopvec() { release(); }

  looprec& operator()(int i) const { return *items[i]; }

  int new_loop();
  // The position of the signed edge in the loop, appended when absent; 0 for edge 0.
  int add_edge(int loop, int e) { return items[loop]->loop_edges.push_unique(e); }
  // The first named loop whose name equals this one in any letter case, else 0.
  int find_name(const bstring& name) const;
  int copy_loop(const looprec& source);
  void release();
};
