// Test helpers: filling a 1-based vector in place and reading its elements 1..len.
#pragma once
#include <initializer_list>
#include <vector>

// Vectors are neither copied nor moved by value: tests fill them in place.
template <class V>
void set_values(V& v, std::initializer_list<typename V::value_type> xs) {
  v.len = 0;
  for (const auto& x : xs) v.push(x);
}

template <class V>
std::vector<typename V::value_type> values_of(const V& v) {
  return std::vector<typename V::value_type>(v.buf + 1, v.buf + 1 + v.len);
}
