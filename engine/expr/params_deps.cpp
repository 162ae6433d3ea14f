// Which parameters each parameter uses, the order that evaluates them, and the
// self-references and circles of definitions that have no such order.
#include <algorithm>
#include <utility>
#include <vector>

#include "engine/expr/paramtable.h"
#include "engine/record/idrec.h"
#include "engine/record/tree.h"

namespace params {

namespace {

bool valid_param(const paramtable& table, int i) { return i >= 1 && i <= table.used && table.items[i]; }

const table* table_of(const paramtable& table, const tree* t) {
  int k = t->ivalue;
  return (k >= 1 && k <= table.tables.count) ? &table.tables[k] : nullptr;
}

void insert_with_depends(const paramtable& table, int i, nvector& set) {
  if (!valid_param(table, i)) return;
  set.insert_sorted(static_cast<uint16_t>(i));
  set.insert_sorted_all(table.items[i]->depends);
}

bool names_parameter(int op) {
  return op == arrayref || op == matrixref || op == param || op == stageparam || op == arrayix ||
         op == matrixix;
}

// Collects into the set of parameter i what the tree, defined for compartment a, uses.
void collect(paramtable& table, const tree* t, int i, int a, nvector& set) {
  if (!t) return;
  if (names_parameter(t->op)) {
    int c = t->ivalue;
    if (c == i) {
      table.selfref_at = a;
      table.selfref = i;
    } else if (valid_param(table, c)) {
      set.insert_sorted(static_cast<uint16_t>(c));
    }
  } else if (t->op == tableval) {
    if (const ::table* tab = table_of(table, t))
      for (int code : tab->codes)
        if (code > 100 && valid_param(table, code - 100)) set.insert_sorted(static_cast<uint16_t>(code - 100));
  }
  trees::each_child(t, [&](const tree* c) { collect(table, c, i, a, set); });
}

void collect_list(paramtable& table, const treevector& list, int i, bool numbered, nvector& set) {
  for (int k = 1; k <= list.length(); ++k) collect(table, list[k], i, numbered ? k : 0, set);
}

void direct_dependencies(paramtable& table, int i) {
  paramrec* p = table.items[i];
  nvector& set = p->depends;
  set.resize(0, -1);
  int kind = p->name ? p->name->kind : Nullid;
  collect(table, p->global, i, 0, set);
  if (kind == ArrayName) {
    collect_list(table, p->elements, i, false, set);
  } else if (kind == MatrixName) {
    for (int r = 1; r <= p->rows.length(); ++r) collect_list(table, p->rows[r], i, false, set);
  } else if (p->regional) {
    collect_list(table, p->by_region, i, true, set);
    collect_list(table, p->by_layer, i, true, set);
    for (int l = 1; l <= p->by_layer_region.length(); ++l)
      for (int r = 1; r <= p->by_layer_region[l].length(); ++r) collect(table, p->by_layer_region[l][r], i, l, set);
  }
}

// Each set becomes everything its parameter reaches through the sets: one pass over
// the circles of definitions (strongly connected parts), each after the parts it
// reaches, so every set is built once from finished ones. A parameter on a circle
// reaches itself; one on none does not. Passes until nothing grew cost a chain of n
// definitions about n^3.5.
void close_sets(paramtable& table) {
  const int n = table.used;
  if (n < 1) return;
  auto direct = [&](int v) -> const nvector& { return table.items[v]->depends; };
  // The direct sets are replaced part by part; a part's edges are read before that.
  std::vector<std::vector<uint16_t>> closed(n + 1);
  std::vector<int> index(n + 1, 0), low(n + 1, 0), part(n + 1, 0), stamp(n + 1, 0);
  std::vector<char> on_stack(n + 1, 0);
  std::vector<int> stack, members;
  std::vector<std::pair<int, int>> walk;  // (parameter, next member of its set to visit)
  std::vector<uint16_t> reach;
  int counter = 0, parts = 0;
  for (int root = 1; root <= n; ++root) {
    if (index[root]) continue;
    walk.emplace_back(root, 1);
    while (!walk.empty()) {
      auto& [v, next] = walk.back();
      if (next == 1 && !index[v]) {
        index[v] = low[v] = ++counter;
        stack.push_back(v);
        on_stack[v] = 1;
      }
      const nvector& d = direct(v);
      if (next <= d.length()) {
        int w = d[next++];
        if (!index[w]) {
          walk.emplace_back(w, 1);
        } else if (on_stack[w]) {
          low[v] = std::min(low[v], index[w]);
        }
        continue;
      }
      const int done = v;
      walk.pop_back();
      if (!walk.empty()) low[walk.back().first] = std::min(low[walk.back().first], low[done]);
      if (low[done] != index[done]) continue;
      // A finished part: its members, then what they reach outside it.
      ++parts;
      members.clear();
      for (int w = 0; w != done;) {
        w = stack.back();
        stack.pop_back();
        on_stack[w] = 0;
        part[w] = parts;
        members.push_back(w);
      }
      reach.clear();
      auto add = [&](int w) {
        if (stamp[w] != parts) {
          stamp[w] = parts;
          reach.push_back(static_cast<uint16_t>(w));
        }
      };
      if (members.size() > 1)
        for (int m : members) add(m);
      for (int m : members) {
        const nvector& dm = direct(m);
        for (int k = 1; k <= dm.length(); ++k) {
          int w = dm[k];
          if (part[w] == parts) continue;
          add(w);
          for (uint16_t x : closed[w]) add(x);
        }
      }
      // Ascending: a scan of the marks when the set is large, a sort otherwise.
      if (reach.size() * 16 > static_cast<size_t>(n)) {
        reach.clear();
        for (int w = 1; w <= n; ++w)
          if (stamp[w] == parts) reach.push_back(static_cast<uint16_t>(w));
      } else {
        std::sort(reach.begin(), reach.end());
      }
      for (int m : members) closed[m] = reach;
    }
  }
  for (int v = 1; v <= n; ++v) {
    nvector& set = table.items[v]->depends;
    const std::vector<uint16_t>& r = closed[v];
    set.resize(static_cast<int>(r.size()));
    for (size_t k = 0; k < r.size(); ++k) set[static_cast<int>(k) + 1] = r[k];
  }
}

void spread_regional(paramtable& table) {
  for (int i = 1; i <= table.used; ++i) {
    paramrec* p = table.items[i];
    for (int m = 1; m <= p->depends.length(); ++m)
      if (table.items[p->depends[m]]->regional) p->regional = 1;
  }
}

// Moves each parameter behind everything it depends on, in place. A parameter
// that comes back to a position already held there while that position is
// settled lies on a circle with the one now holding it: that one is named and
// the position left as it is. Without circles nothing ever comes back.
void build_order(paramtable& table) {
  const int n = table.used;
  nvector& order = table.order;
  order.resize(n, -1);
  std::vector<int> position(n + 1), stood_at(n + 1, 0);
  for (int k = 1; k <= n; ++k) {
    order[k] = static_cast<uint16_t>(k);
    position[k] = k;
  }
  for (int k = 1; k < n; ++k) {
    stood_at[order[k]] = k;
    for (;;) {
      int p = order[k];
      const nvector& deps = table.items[p]->depends;
      int later = 0;
      for (int m = 1; m <= deps.length() && !later; ++m)
        if (position[deps[m]] > k) later = deps[m];
      if (!later) break;
      if (stood_at[later] == k) {
        if (table.selfref == 0) table.selfref = p;
        break;
      }
      int at = position[later];
      order[k] = static_cast<uint16_t>(later);
      order[at] = static_cast<uint16_t>(p);
      position[later] = k;
      position[p] = at;
      stood_at[later] = k;
    }
  }
}

}  // namespace

void trace_params(const paramtable& table, const tree* t, nvector& set) {
  if (!t) return;
  if ((t->op == param || t->op == stageparam) && t->ivalue > 0) {
    insert_with_depends(table, t->ivalue, set);
  } else if (t->op == tableval) {
    if (const ::table* tab = table_of(table, t))
      if (int i = tab->parameter()) insert_with_depends(table, i, set);
  }
  trees::each_child(t, [&](const tree* c) { trace_params(table, c, set); });
}

int param_dependencies(paramtable& table) {
  table.selfref_at = 0;
  table.selfref = 0;
  for (int i = 1; i <= table.used; ++i) direct_dependencies(table, i);
  close_sets(table);
  spread_regional(table);
  build_order(table);
  return table.selfref_at * 65536 + table.selfref;
}

}  // namespace params
