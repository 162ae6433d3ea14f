// llvector: a list of integer pairs (node, cell or face numbers); llvector2, one per item.
#pragma once
#include <cstdint>

#include "baselib/containers/nested_vector.h"
#include "baselib/containers/pair_list.h"

class llvector : public pair_list<llvector, int32_t, int32_t> {
 public:
  static constexpr const char* kName = "llvector";
  static constexpr const char* kCreateTrace = "llvector::create";
  static constexpr const char* kResizeTrace = "llvector::resize";
  static constexpr const char* kReleaseTrace = "llvector::release";

  int32_t* first = nullptr;
  int32_t* second = nullptr;

  llvector() { create(0, 0); }
  ~llvector() { destroy(); }

  // Index of the first pair equal to (a, b), else it is appended.
  int push_unique(int32_t a, int32_t b);
  int append(const llvector& other);
  // Ascending by first member: a pair with an equal first member ends it unchanged.
  void insert_sorted(int32_t a, int32_t b);
  int find(int32_t a, int32_t b) const;
  int find_first(int32_t a) const;
  int find_second(int32_t b) const;
  // Removes the first pair equal to (a, b); returns the length.
  int remove(int32_t a, int32_t b);

  // " (%*d)%*d": both members in the width.
  void put_entry(FILE* file, int i, int width) const;
  void check_slot0();
  int32_t*& array_a() { return first; }
  int32_t*& array_b() { return second; }
};

NESTED_VECTOR_FAMILY(llvector2, llvector);
