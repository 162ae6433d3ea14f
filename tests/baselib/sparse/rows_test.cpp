// SparseMx element loading, row edits, block structure, dense and band copies and
// diagonal block inverses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "baselib/containers/bvector.h"
#include "baselib/containers/lvector2.h"
#include "baselib/numerics/bmatrix.h"
#include "baselib/numerics/dbandmx.h"
#include "baselib/numerics/dmatrix.h"
#include "baselib/numerics/dtensor.h"
#include "baselib/sparse/sparsemx.h"
#include "support/capture_log.h"
#include "support/raised.h"
#include "support/recording_frontend.h"
#include "support/sparse_grids.h"

// Checks SparseMx row by row on small matrices, either against values worked out by hand or
// against a second, plainer route to the same matrix. Rows, columns and stored positions count
// from 1, and find gives 0 when a row has no entry for a column, which differs from holding a
// stored zero. Single-element stores and adds prepare the state. Row edits, element loads,
// structure building, copies and block inverses then act on it, and the tests compare the pattern
// (keys, len, cap) as well as the values. Failures are read as raised text or from the captured
// log.
TEST(SparseRows, FixMergeStoreAndLump) {
  SparseMx m(4, 0);
  m.store_element(2, 1, 2.0, 0);
  m.store_element(2, 2, 5.0, 0);
  m.store_element(2, 3, 3.0, 0);
  m.fix_row(2, 1.0);
  EXPECT_EQ(m.get_element(2, 1), 0.0);
  EXPECT_EQ(m.get_element(2, 2), 1.0);
  EXPECT_EQ(m.get_element(2, 3), 0.0);
  EXPECT_NE(m.row[1].find(2), 0);  // mirrors inserted as zeros
  EXPECT_NE(m.row[3].find(2), 0);
  m.fix_row(9, 1.0);  // beyond the rows: nothing
  // merge_row moves the source's non-zero values (its diagonal onto the target's).
  m.store_element(4, 4, 7.0, 0);
  // A NaN counts as non-zero, so it has to move with the row; a merge that dropped it would hide a
  // bad value. The zero stored next at (4,3) adds nothing to row 3.
  m.store_element(4, 1, std::nan(""), 0);
  m.store_element(4, 3, 0.0, 0);
  m.merge_row(3, 4);
  EXPECT_EQ(m.get_element(3, 3), 7.0);
  EXPECT_TRUE(std::isnan(m.get_element(3, 1)));
  // The source diagonal (4,4) lands on (3,3), not on (3,4), so row 3 gains no entry for column 4.
  EXPECT_EQ(m.row[3].find(4), 0);
  // Merging clears the values of the source row but keeps its pattern: columns 1, 3 and 4 are
  // still stored.
  EXPECT_EQ(m.row[4].len, 3);
  EXPECT_EQ(m.get_element(4, 4), 0.0);
  m.store_element(4, 4, 2.0, 0);
  // Unlike merge_row, store_row leaves its source intact: the 2.0 at (4,4) appears at (1,1) and
  // also stays where it was.
  m.store_row(1, 4);
  EXPECT_EQ(m.get_element(1, 1), 2.0);
  EXPECT_EQ(m.get_element(4, 4), 2.0);
  // lump of (1, 2, 3) around the diagonal leaves (0, 6, 0).
  SparseMx l(3, 0);
  l.store_element(2, 1, 1.0, 0);
  l.store_element(2, 2, 2.0, 0);
  l.store_element(2, 3, 3.0, 0);
  l.lump(3, false);
  EXPECT_EQ(l.get_element(2, 1), 0.0);
  EXPECT_EQ(l.get_element(2, 2), 6.0);
  EXPECT_EQ(l.get_element(2, 3), 0.0);
}

TEST(SparseRows, ConcurrentElementLoadsSumAsSequentialOnes) {
  lvector list(3, 3), map(6, 6);
  for (int k = 1; k <= 6; ++k) map[k] = k;
  dmatrix e(3, 3, 0);
  // The values are multiples of 0.5 between 1.5 and 4.5, so their sums are exact in a double and
  // the order in which threads add them cannot change the result.
  for (int a = 1; a <= 3; ++a)
    for (int b = 1; b <= 3; ++b) e(a, b) = a + 0.5 * b;
  SparseMx shared(6, 0), alone(6, 0);
  auto load = [&](SparseMx& m, int cell) {
    list[1] = cell;
    list[2] = cell + 1;
    list[3] = cell;  // a repeated index adds twice into one entry
    lvector mine(3, 3);
    mine.copy(list);
    for (int rep = 0; rep < 200; ++rep) m.load_submatrix(mine, e, map, map);
  };
  for (int cell = 1; cell <= 4; ++cell) load(alone, cell);
  std::vector<std::thread> workers;
  // Neighbouring cells share a row: cell 1 adds to rows 1 and 2, cell 2 to rows 2 and 3. The
  // workers therefore contend for the same entries, and the 200 repeats make overlaps likely.
  for (int cell = 1; cell <= 4; ++cell) {
    workers.emplace_back([&shared, &e, &map, cell] {
      lvector mine(3, 3);
      mine[1] = cell;
      mine[2] = cell + 1;
      mine[3] = cell;
      for (int rep = 0; rep < 200; ++rep) shared.load_submatrix(mine, e, map, map);
    });
  }
  for (auto& t : workers) t.join();
  // Entry (1,1) gets 1.5 + 2.5 + 3.5 + 4.5 = 12 per load from the repeated index of cell 1, so
  // 2400 in all. Row and column 6 are reached by no cell and must read the same in both matrices.
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 6; ++j) EXPECT_DOUBLE_EQ(shared.get_element(i, j), alone.get_element(i, j));
}

// Element loads find each row's places in one walk; every entry must end as the
// entry-by-entry additions leave it, to the bit, whatever the element's columns.
TEST(SparseRows, ElementLoadsMatchEntryByEntryAdditions) {
  struct load_case {
    const char* what;
    std::vector<int> rows, cols;
  };
  const std::vector<load_case> cases = {
      {"stored, unsorted columns", {7, 3, 12}, {12, 3, 7}},
      {"a repeated column and row", {5, 9, 5}, {9, 5, 9, 2}},
      {"a column the row lacks", {4, 8}, {8, 4, 29}},
      {"rows beyond the pattern's columns", {30, 1}, {1, 30}},
      {"more columns than one walk takes", {6, 11}, std::vector<int>(70, 0)},
  };
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> val(-1.0, 1.0);
  for (const load_case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int> cols = c.cols;
    // The 70 zeros are only placeholders. Since 7 and 30 have no common factor, the formula gives
    // 1, 8, 15, 22, 29, 6 and so on through all 30 columns before repeating, so the list is
    // unsorted and holds each column at least twice.
    if (cols.size() == 70)
      for (size_t k = 0; k < cols.size(); ++k) cols[k] = 1 + static_cast<int>((k * 7) % 30);
    // The comparison needs both matrices to start identical, hence the same arguments, seed
    // included, in both calls.
    SparseMx fast, plain;
    random_sparse(fast, 30, 6, 8, 11, true);
    random_sparse(plain, 30, 6, 8, 11, true);
    lvector rows(static_cast<int>(c.rows.size()), 0), colv(static_cast<int>(cols.size()), 0);
    for (int a = 1; a <= rows.len; ++a) rows[a] = c.rows[a - 1];
    for (int b = 1; b <= colv.len; ++b) colv[b] = cols[b - 1];
    dmatrix e(rows.len, colv.len, 0);
    // The first pass may have to insert missing columns; the later passes find them already
    // stored.
    for (int rep = 0; rep < 3; ++rep) {
      // The power of two runs from -20 to 19, so magnitudes differ widely and additions made in
      // another order would round differently and show up in the bits.
      for (int a = 1; a <= rows.len; ++a)
        for (int b = 1; b <= colv.len; ++b) e(a, b) = val(gen) * std::ldexp(1.0, (a * b) % 40 - 20);
      fast.load_submatrix(rows, colv, e);
      for (int a = 1; a <= rows.len; ++a)
        for (int b = 1; b <= colv.len; ++b) plain.add_element(rows[a], colv[b], e(a, b), 0);
    }
    for (int i = 1; i <= 30; ++i) {
      ASSERT_EQ(fast.row[i].len, plain.row[i].len) << "row " << i;
      for (int k = 1; k <= plain.row[i].len; ++k) {
        EXPECT_EQ(fast.row[i].keys[k], plain.row[i].keys[k]);
        // Comparing bytes also tells 0.0 from -0.0, which an equality test would accept as the
        // same.
        EXPECT_EQ(std::memcmp(&fast.row[i].values[k], &plain.row[i].values[k], sizeof(double)), 0)
            << "row " << i << " column " << plain.row[i].keys[k];
      }
    }
  }
  // The mapped form walks rows the same way, and a bad row is still reported.
  RecordingFrontend front;
  CaptureLog log;
  SparseMx m(4, 0);
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j) m.store_element(i, j, 0.0, 0);
  lvector list(2, 2), map(3, 3);
  list[1] = 3;
  list[2] = 1;
  map[1] = 4;
  map[2] = 0;
  map[3] = 2;
  dmatrix e(2, 2, 0);
  e(1, 1) = 1.0;
  e(1, 2) = 2.0;
  e(2, 1) = 3.0;
  e(2, 2) = 4.0;
  // List entries are nodes that the map turns into rows and columns: nodes 3 and 1 become 2 and 4,
  // so e(1,2) lands on (2,4) and e(2,1) on (4,2).
  m.load_submatrix(list, e, map, map);
  EXPECT_EQ(m.get_element(2, 2), 1.0);
  EXPECT_EQ(m.get_element(2, 4), 2.0);
  EXPECT_EQ(m.get_element(4, 2), 3.0);
  EXPECT_EQ(m.get_element(4, 4), 4.0);
  list[2] = 2;  // a node without a row
  m.load_submatrix(list, e, map, map);
  EXPECT_NE(log.text().find("BAD ELEMENT (2,0) IN SparseMx::ADD"), std::string::npos);
  // The bad index does not cancel the valid part of the load: e(1,1) is added to (2,2) again,
  // giving 1 + 1 = 2.
  EXPECT_EQ(m.get_element(2, 2), 2.0);
}

TEST(SparseRows, MappedLoadsRequireStoredEntries) {
  CaptureLog log;
  SparseMx m(3, 0);
  m.store_element(1, 1, 1.0, 0);
  m.store_element(1, 2, 1.0, 0);
  m.store_element(2, 1, 1.0, 0);
  lvector list(2, 2);
  list[1] = 1;
  list[2] = 2;
  dmatrix b(2, 2, 0);
  b.fill(1.0);
  // The block covers rows and columns 1 and 2, but (2,2) was never stored. A mapped load does not
  // extend the pattern, so it raises there.
  EXPECT_EQ(raised_text([&] { m.Load_Mapped_Block(list, b); }), "MISSING ELEMENT in Load_Mapped_Block");
  EXPECT_EQ(m.get_element(1, 1), 2.0);  // the additions before the failure stay
  EXPECT_NE(log.text().find("LIST=1, JROW[LIST]=1  JROW:\n 1\n"), std::string::npos);
  dvector v(1, 1);
  lvector cols(1, 1);
  cols[1] = 3;
  EXPECT_EQ(raised_text([&] { m.Load_Mapped_Row(1, cols, v); }), "MISSING ELEMENT in Load_Mapped_Row");
  lvector2 nodes(2, 2);
  nodes[1].resize(1, 1);
  nodes[1][1] = 3;
  SparseMx blk(1, 0);
  blk.store_element(1, 1, 4.0, 0);
  EXPECT_EQ(raised_text([&] { m.store_block(nodes, 3, 1, blk); }), "BLOCK ROW RANGE");
  EXPECT_EQ(raised_text([&] { m.add_block(nodes, 1, 3, blk); }), "BLOCK COLUMN RANGE");
  // Block row 2 exists in nodes, but its list was never sized, so it has no node for the single
  // row of blk.
  EXPECT_EQ(raised_text([&] { m.add_block(nodes, 2, 1, blk); }), "NODE ROW RANGE");
  // Node list 1 holds row 3, so the block's 4.0 goes to (3,3). That entry was not stored before:
  // add_block creates it, where the mapped loads raise. The second call makes it 8.
  m.add_block(nodes, 1, 1, blk);
  m.add_block(nodes, 1, 1, blk);
  EXPECT_EQ(m.get_element(3, 3), 8.0);
}

TEST(SparseRows, BuildStructureFromNodeGraph) {
  // Three nodes in a path: node 1 and 3 carry two unknowns, node 2 one.
  SparseMx graph(3, 0);
  for (int p = 1; p <= 3; ++p)
    for (int q = std::max(1, p - 1); q <= std::min(3, p + 1); ++q) graph.store_element(p, q, 1, 0);
  // Left empty, so the nodes keep their own order: node 1 takes rows 1 and 2, node 2 row 3, node 3
  // rows 4 and 5.
  lvector order;
  bmatrix vars(3, 2, 0);
  vars(1, 1) = 1;
  vars(1, 2) = 2;
  vars(2, 1) = 1;
  vars(3, 1) = 1;
  vars(3, 2) = 2;
  bvector sizes(3, 3), out;
  sizes[1] = 2;
  sizes[2] = 1;
  sizes[3] = 2;
  lvector2 rowmap(2, 2);
  rowmap[1].resize(3, 3);
  rowmap[2].resize(3, 3);
  SparseMx m;
  // The last argument asks for one trailing row, so 5 unknowns give 6 rows, the last one empty.
  // Row maps are indexed by variable and then node: variable 2 of node 3 is row 5.
  m.build_structure(rowmap, out, graph, order, vars, sizes, 1);
  EXPECT_EQ(m.nrows, 6);
  EXPECT_EQ(rowmap[1][2], 3);
  EXPECT_EQ(rowmap[2][3], 5);
  ASSERT_EQ(m.row[3].len, 5);  // node 2 couples with all five node unknowns
  // Node 1 couples with its own two unknowns and the one of node 2, but not with node 3.
  EXPECT_EQ(m.row[1].len, 3);
  EXPECT_EQ(m.row[1].cap, 4);  // room for the extra column
  EXPECT_EQ(m.row[6].len, 0);
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(m.row[3].keys[k], k);
}

// The structure from a graph in its own numbering, read through the numbering
// renumbering finds, is the one the renumbered graph gives: rows, row map and
// block sizes, with and without trailing rows.
TEST(SparseRows, BuildStructureThroughANumberingMatchesTheRenumberedGraph) {
  // Links anywhere (renumbered) or within a band (kept in its own numbering).
  const struct {
    uint32_t seed;
    int band;
  } cases[] = {{3, 0}, {8, 0}, {8, 20}};
  for (const auto& c : cases) {
    const uint32_t seed = c.seed;
    for (int extra : {0, 2}) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << " band " << c.band << " extra " << extra);
      SparseMx graph;
      random_sparse(graph, 300, 4, c.band, seed, true);
      const int nodes = graph.nrows;
      bmatrix vars(nodes, 3, 0);
      bvector sizes(nodes, nodes);
      std::mt19937 gen(seed);
      for (int k = 1; k <= nodes; ++k) {
        sizes[k] = static_cast<uint8_t>(1 + gen() % 3);
        for (int v = 1; v <= sizes[k]; ++v) vars(k, v) = static_cast<uint8_t>(v);
      }
      SparseMx moved, kept;
      moved.copy(graph);
      kept.copy(graph);
      lvector perm, inv, own_perm, own_inv;
      // renumber reorders the graph itself, while renumbering only reports the permutation and
      // leaves the graph in its own order.
      moved.renumber(perm, inv, false);
      kept.renumbering(own_perm, own_inv, false, nullptr);
      bool renumbered = false;
      for (int k = 1; k <= nodes; ++k) renumbered |= perm[k] != k;
      // Guards the cases themselves: without a band the numbering must really change, and with one
      // it must stay the identity, or one of the two paths would go untested.
      ASSERT_EQ(renumbered, c.band == 0);
      const auto built = [&](const SparseMx& g, const lvector& order, const lvector& numbering, SparseMx& m,
                             lvector2& rowmap, bvector& out) {
        rowmap.resize(3, 3);
        for (int v = 1; v <= 3; ++v) {
          rowmap[v].resize(nodes, nodes);
          // Nodes may have fewer than three variables. Zeroing first gives their unused places a
          // known value, so the byte comparison of the row maps below is meaningful.
          for (int k = 1; k <= nodes; ++k) rowmap[v][k] = 0;
        }
        m.build_structure(rowmap, out, g, order, numbering, vars, sizes, extra);
      };
      SparseMx a, b;
      lvector2 map_a, map_b;
      bvector out_a, out_b;
      built(moved, inv, lvector(), a, map_a, out_a);
      // The graph keeps its own numbering here and own_perm carries the translation; the call
      // above passes an empty numbering because its graph has already been moved.
      built(kept, own_inv, own_perm, b, map_b, out_b);
      ASSERT_EQ(a.nrows, b.nrows);
      for (int i = 1; i <= a.nrows; ++i) {
        ASSERT_EQ(a.row[i].len, b.row[i].len) << "row " << i;
        // Keys are 4 bytes each and start at index 1, hence the offset of one.
        EXPECT_EQ(std::memcmp(a.row[i].keys + 1, b.row[i].keys + 1, 4 * a.row[i].len), 0) << "row " << i;
        EXPECT_EQ(a.row[i].cap, b.row[i].cap) << "row " << i;
      }
      for (int v = 1; v <= 3; ++v)
        EXPECT_EQ(std::memcmp(map_a[v].buf + 1, map_b[v].buf + 1, 4 * nodes), 0) << "variable " << v;
      ASSERT_EQ(out_a.len, out_b.len);
      EXPECT_EQ(std::memcmp(out_a.buf + 1, out_b.buf + 1, out_a.len), 0);
    }
  }
}

TEST(SparseRows, DenseBandAndBlockCopies) {
  SparseMx a;
  random_sparse(a, 12, 5, 0, 8, false);
  dmatrix d;
  a.to_dense(d, 2);
  EXPECT_EQ(d(3, 3), a.get_element(3, 3));
  EXPECT_EQ(d(3, 4), 0.0);
  // The second argument selects a part of the matrix rather than a size: 2 keeps the diagonal and
  // gives zero at (3,4), while 5 zeroes the diagonal and copies everything else.
  a.to_dense(d, 5);
  for (int i = 1; i <= 12; ++i) {
    EXPECT_EQ(d(i, i), 0.0);
    for (int j = 1; j <= 12; ++j)
      if (i != j) {
        EXPECT_EQ(d(i, j), a.get_element(i, j));
      }
  }
  dbandmxp band;
  a.to_band(band, 3);  // exactly the tridiagonal part
  for (int i = 1; i <= 12; ++i)
    for (int j = std::max(1, i - 1); j <= std::min(12, i + 1); ++j) EXPECT_EQ(band.at(i, j), a.get_element(i, j));
  SparseMx inv;
  // Twelve rows in blocks of 3 make four diagonal blocks, block t covering rows 3t+1 to 3t+3. Each
  // one times its inverse must give the identity.
  a.block_inverse(inv, 3, false);
  for (int t = 0; t < 4; ++t)
    for (int k = 1; k <= 3; ++k)
      for (int m = 1; m <= 3; ++m) {
        double s = 0;
        for (int q = 1; q <= 3; ++q) s += a.get_element(3 * t + k, 3 * t + q) * inv.get_element(3 * t + q, 3 * t + m);
        EXPECT_NEAR(s, k == m ? 1.0 : 0.0, 1e-12);
      }
  // Twelve rows cannot be divided into blocks of 5.
  EXPECT_EQ(raised_text([&] { a.block_inverse(inv, 5, false); }), "Size Mismatch");
  CaptureLog log;
  SparseMx z(2, 0);
  z.store_element(1, 1, 1.0, 0);
  // The zero is stored explicitly, so the entry exists and only its value makes block 2 singular.
  // With size 1 that block spans rows 2-2, as the log line says.
  z.store_element(2, 2, 0.0, 0);
  dtensor blocks;
  EXPECT_EQ(raised_text([&] { z.block_inverse(blocks, 1, false); }),
            "The Linear System Solver has encountered\n a Singular Diagonal Block at Node Row 2.\nAn equation has "
            "collapsed to 0=0\n");
  EXPECT_NE(log.text().find("SINGULAR DIAGONAL AT BLOCK ROW 2 (2-2)!\n"), std::string::npos);
}

TEST(SparseRows, BlockSweepsWithOneByOneBlocksAreGaussSeidel) {
  SparseMx a;
  random_sparse(a, 20, 4, 0, 13, false);
  dtensor blocks;
  // With size 1 each block inverse is just the reciprocal of a diagonal entry, so the block sweep
  // has to agree with the pointwise one.
  a.block_inverse(blocks, 1, false);
  dvector b(20, 20), x, y;
  for (int i = 1; i <= 20; ++i) b[i] = std::cos(i);
  a.bsgs_solve(x, blocks, b);
  a.sgs_solve(y, b);
  // A tolerance is used instead of a bit comparison because multiplying by a reciprocal can round
  // differently from dividing.
  for (int i = 1; i <= 20; ++i) EXPECT_NEAR(x[i], y[i], 1e-13);
  EXPECT_EQ(raised_text([&] { a.bsgs_solvet(x, blocks, b); }), "bsgs_solvet not implemented");
}
