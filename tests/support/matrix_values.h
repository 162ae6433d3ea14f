// Test helpers: filling a dense matrix from rows in place and reading its rows x cols elements in row order.
#pragma once
#include <initializer_list>
#include <vector>

template <class M>
void set_rows(M& m, std::initializer_list<std::initializer_list<typename M::value_type>> rows) {
  int r = static_cast<int>(rows.size()), c = static_cast<int>(rows.begin()->size());
  if (m.rows != r || m.cols != c) m.Resize(r, c, 0);
  int i = 1;
  for (auto& row : rows) {
    int j = 1;
    for (const auto& x : row) m(i, j++) = x;
    ++i;
  }
}

template <class M>
std::vector<typename M::value_type> elements_of(const M& m) {
  std::vector<typename M::value_type> v;
  for (int i = 1; i <= m.rows; ++i)
    for (int j = 1; j <= m.cols; ++j) v.push_back(m(i, j));
  return v;
}
