// Test and benchmark helper: sparse matrices built from dense tables, random
// patterns, the five- and seven-point Poisson operators on square and cubic
// grids and the band-ordered system of quadratic triangles on a square.
#pragma once
#include <cstdint>
#include <random>
#include <vector>

#include "baselib/sparse/sparsemx.h"

// Fills m (n rows) from a dense row-major table, storing the nonzero entries.
inline void sparse_from_dense(SparseMx& m, int n, const std::vector<double>& a) {
  m.resize(n, -1);
  for (int i = 1; i <= n; ++i) {
    m.row[i].len = 0;
    for (int j = 1; j <= n; ++j)
      if (a[(i - 1) * n + (j - 1)] != 0) m.row[i].push(j, a[(i - 1) * n + (j - 1)]);
  }
}

// A random pattern of about per_row entries in each row (diagonal always
// stored, dominant), within a band of the given half width (0: no band).
inline void random_sparse(SparseMx& m, int n, int per_row, int band, uint32_t seed, bool symmetric) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> val(-1.0, 1.0);
  m.resize(n, -1);
  for (int i = 1; i <= n; ++i) m.row[i].len = 0;
  for (int i = 1; i <= n; ++i) {
    for (int k = 0; k < per_row; ++k) {
      int lo = band > 0 ? std::max(1, i - band) : 1;
      int hi = band > 0 ? std::min(n, i + band) : n;
      int j = std::uniform_int_distribution<int>(lo, hi)(gen);
      double v = val(gen);
      m.store_element(i, j, v, 0);
      if (symmetric) m.store_element(j, i, v, 0);
    }
    m.add_element(i, i, 2.0 * per_row + 1.0, 0);
  }
}

// A tridiagonal matrix of order n with constant diagonals.
inline void tridiagonal(SparseMx& m, int n, double lower, double diag, double upper) {
  std::vector<double> a(n * n, 0.0);
  for (int i = 0; i < n; ++i) {
    a[i * n + i] = diag;
    if (i > 0) a[i * n + i - 1] = lower;
    if (i < n - 1) a[i * n + i + 1] = upper;
  }
  sparse_from_dense(m, n, a);
}

// The five-point Laplacian (4 on the diagonal, -1 to each grid neighbour) on a
// side x side grid numbered row by row.
inline void poisson5(SparseMx& m, int side) {
  int n = side * side;
  m.resize(n, -1);
  for (int gy = 0; gy < side; ++gy) {
    for (int gx = 0; gx < side; ++gx) {
      int i = gy * side + gx + 1;
      ldvector& r = m.row[i];
      r.len = 0;
      if (gy > 0) r.push(i - side, -1.0);
      if (gx > 0) r.push(i - 1, -1.0);
      r.push(i, 4.0);
      if (gx < side - 1) r.push(i + 1, -1.0);
      if (gy < side - 1) r.push(i + side, -1.0);
    }
  }
}

// The seven-point Laplacian (6 on the diagonal, -1 to each grid neighbour) on a
// side^3 grid numbered line by line, plane by plane.
inline void poisson7(SparseMx& m, int side) {
  int n = side * side * side, plane = side * side;
  m.resize(n, -1);
  for (int gz = 0; gz < side; ++gz) {
    for (int gy = 0; gy < side; ++gy) {
      for (int gx = 0; gx < side; ++gx) {
        int i = gz * plane + gy * side + gx + 1;
        ldvector& r = m.row[i];
        r.len = 0;
        if (gz > 0) r.push(i - plane, -1.0);
        if (gy > 0) r.push(i - side, -1.0);
        if (gx > 0) r.push(i - 1, -1.0);
        r.push(i, 6.0);
        if (gx < side - 1) r.push(i + 1, -1.0);
        if (gy < side - 1) r.push(i + side, -1.0);
        if (gz < side - 1) r.push(i + plane, -1.0);
      }
    }
  }
}

// Every node of a side^3 grid linked to the 26 around it (the rows of a 3-D mesh's
// node graph, some 27 entries each), numbered plane by plane; diagonally dominant.
inline void box27(SparseMx& m, int side) {
  const int plane = side * side, n = plane * side;
  m.resize(n, -1);
  for (int gz = 0; gz < side; ++gz)
    for (int gy = 0; gy < side; ++gy)
      for (int gx = 0; gx < side; ++gx) {
        const int i = gz * plane + gy * side + gx + 1;
        ldvector& r = m.row[i];
        r.len = 0;
        for (int dz = -1; dz <= 1; ++dz)
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
              const int x = gx + dx, y = gy + dy, z = gz + dz;
              if (x < 0 || y < 0 || z < 0 || x >= side || y >= side || z >= side) continue;
              const int j = z * plane + y * side + x + 1;
              r.push(j, j == i ? 27.5 : -1.0);
            }
      }
}

// The node graph of quadratic triangles on a side x side grid of squares (each
// cut into two), every node of a triangle linked to its other five, renumbered
// for a narrow band as a solve renumbers its nodes: (2 side + 1)^2 rows whose
// sweeps run through long levels of a few hundred rows across the band. The
// values make it diagonally dominant, so that the Cholesky factor exists.
inline void quadratic_mesh(SparseMx& m, int side) {
  const int width = 2 * side + 1, n = width * width;
  SparseMx g;
  g.resize(n, -1);
  for (int i = 1; i <= n; ++i) g.row[i].len = 0;
  auto node = [&](int x, int y) { return y * width + x + 1; };
  auto link = [&](const int(&t)[6]) {
    for (int a : t)
      for (int b : t) g.store_element(a, b, a == b ? 0.0 : -1.0, 0);
  };
  for (int y = 0; y < width - 1; y += 2)
    for (int x = 0; x < width - 1; x += 2) {
      link({node(x, y), node(x + 2, y), node(x, y + 2), node(x + 1, y), node(x + 1, y + 1), node(x, y + 1)});
      link({node(x + 2, y), node(x + 2, y + 2), node(x, y + 2), node(x + 2, y + 1), node(x + 1, y + 2),
            node(x + 1, y + 1)});
    }
  lvector perm, inv;
  SparseMx graph;
  graph.copy(g);
  graph.renumber(perm, inv, false);
  m.resize(n, -1);
  for (int i = 1; i <= n; ++i) m.row[i].len = 0;
  for (int i = 1; i <= n; ++i) {
    const ldvector& r = g.row[i];
    for (int k = 1; k <= r.len; ++k)
      if (r.keys[k] != i) m.store_element(perm[i], perm[r.keys[k]], -1.0, 0);
    m.store_element(perm[i], perm[i], double(r.len) + 0.5, 0);
  }
}
