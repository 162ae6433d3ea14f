// Test double of a derived mesh: keeps a tag per node and per cell of its own through
// the resize, sync, move, clear and compress hooks, records the hooks called and the
// pause texts, and answers the compartment of a cell with its region.
#pragma once
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "baselib/containers/lvector.h"
#include "engine/mesh/coremesh.h"

class recording_mesh : public coremesh {
 public:
  explicit recording_mesh(int basis) : coremesh(basis) {}

  void pause_quit(const char* message) override { pauses.emplace_back(message ? message : ""); }
  int cell_compartment(int cell) const override { return CELLREG[cell]; }

  // Tags: the creation number of each node and cell, carried along by the hooks.
  void node_extras_resize(int count, int capacity) override {
    node_tag.resize(std::max(count, node_tag.length()), capacity);
  }
  // A sync writes its row within the room the last resize hook gave, as a derived mesh
  // with arrays of fixed capacity would; a row beyond it is counted.
  void node_extras_sync() override {
    if (NODES > node_tag.capacity()) ++overflows;
    node_tag.resize(NODES);
    node_tag[NODES] = ++nodes_made;
  }
  void move_node_extras(int to, int from) override { node_tag[to] = node_tag[from]; }
  void compress_nodes_hook(lvector& map) override {
    node_tag.resize(NODES);
    node_maps.emplace_back(map.buf + 1, map.buf + 1 + map.length());
    note("compress_nodes");
  }
  void cell_extras_resize(int count, int capacity) override {
    cell_tag.resize(std::max(count, cell_tag.length()), capacity);
  }
  void cell_extras_sync() override {
    if (NCELLS > cell_tag.capacity()) ++overflows;
    cell_tag.resize(NCELLS);
    cell_tag[NCELLS] = ++cells_made;
  }
  void cell_extras_clear(int cell) override {
    if (cell >= 1 && cell <= cell_tag.length()) cell_tag[cell] = 0;
    ++clears;
  }
  void move_cell_extras(int to, int from) override { cell_tag[to] = cell_tag[from]; }
  void cell_compress(lvector& map) override {
    cell_tag.resize(NCELLS);
    cell_maps.emplace_back(map.buf + 1, map.buf + 1 + map.length());
    note("cell_compress");
  }

  void linearize_hook(lvector2& lists) override {
    subcells.clear();
    for (int j = 1; j <= lists.length(); ++j)
      subcells.emplace_back(lists[j].buf + 1, lists[j].buf + 1 + lists[j].length());
    note("linearize " + std::to_string(lists.length()));
  }
  void split1_hook(int cell, int new_cell, locator&) override {
    note("split1 " + std::to_string(cell) + " " + std::to_string(new_cell));
  }
  void merge1_hook(int survivor, int removed) override {
    note("merge1 " + std::to_string(survivor) + " " + std::to_string(removed));
  }
  void split2_hook(int cell, const uint8_t*, int nabor, const uint8_t*, int new_cell, int new_nabor_cell, locator&,
                   locator&) override {
    note("split2 " + std::to_string(cell) + " " + std::to_string(nabor) + " " + std::to_string(new_cell) + " " +
         std::to_string(new_nabor_cell));
  }
  void image_split_hook() override { note("image_split"); }
  void merge2_hook(int s1, int s2, int r2, int r1) override {
    note("merge2 " + std::to_string(s1) + " " + std::to_string(s2) + " " + std::to_string(r2) + " " +
         std::to_string(r1));
  }
  void test_interrupt() override { ++polls; }

  // The hooks' record is kept only while `record` is set (searches must not allocate).
  void note(const std::string& text) {
    if (record) calls.push_back(text);
  }
  int count_calls(const std::string& prefix) const {
    int n = 0;
    for (const auto& c : calls) n += c.compare(0, prefix.size(), prefix) == 0;
    return n;
  }

  bool record = true;
  std::vector<std::string> calls;
  std::vector<std::string> pauses;
  std::vector<std::vector<int>> node_maps, cell_maps;
  // The sub-cell lists of the last linearisation: list j, entry i = the j-th new cell of old cell i.
  std::vector<std::vector<int>> subcells;
  lvector node_tag, cell_tag;
  int nodes_made = 0, cells_made = 0, clears = 0, polls = 0, overflows = 0;
};
