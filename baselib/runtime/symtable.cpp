// SYMnode and SYMtable: balanced insertion (critical-node method), lookup and removal.
#include "baselib/runtime/symtable.h"

#include "baselib/runtime/exception.h"

namespace {

constexpr uint8_t kEven = 0, kLeft = 1, kRight = 2;

SYMnode*& child(SYMnode* n, uint8_t s) { return s == kLeft ? n->left : n->right; }

// The link that holds n: the root when n has no parent, else one of the parent's.
SYMnode*& link_to(SYMnode*& root, SYMnode* parent, SYMnode* n) {
  if (!parent) return root;
  return parent->left == n ? parent->left : parent->right;
}

void delete_tree(SYMnode* n) {
  if (!n) return;
  delete_tree(n->left);
  delete_tree(n->right);
  delete n;
}

}  // namespace

// Testing with < instead of subtracting avoids unsigned wrap: hashes 1 and 0xFFFFFFFF give -1,
// where the difference would come out as 2.
int symbol_compare(uint32_t ha, const bstring& a, uint32_t hb, const bstring& b) {
  if (ha != hb) return ha < hb ? -1 : 1;
  return a.compare(b);
}

SYMnode::SYMnode(const bstring& n) : name(n), hash(n.hash()) {}
SYMnode::SYMnode(const bstring& n, uint32_t h) : name(n), hash(h) {}
SYMnode::~SYMnode() { name.release(); }

void SYMnode::dump(FILE* file, int depth) const {
  std::fprintf(file, "%8p hash=%8x  (%8p,%8p)%3d%2d  %8p|%s\n", static_cast<const void*>(this), hash,
               static_cast<const void*>(right), static_cast<const void*>(left), depth, balance,
               static_cast<const void*>(name.buf), name.c_str());
  if (right) right->dump(file, depth + 1);
  if (left) left->dump(file, depth + 1);
}

SYMtable::~SYMtable() { clear(); }

void SYMtable::clear() {
  delete_tree(root);
  root = nullptr;
}

SYMnode* SYMtable::find(const bstring& name, uint32_t hash) const {
  SYMnode* n = root;
  while (n) {
    int c = symbol_compare(hash, name, n->hash, n->name);
    if (c == 0) return n;
    n = c < 0 ? n->left : n->right;
  }
  return nullptr;
}

SYMnode* SYMtable::insert(SYMnode* node) {
  node->left = node->right = nullptr;
  node->balance = kEven;
  if (!root) {
    root = node;
    return node;
  }
  // The critical node is the last one on the path that is out of balance; only
  // the part below it can change height.
  SYMnode* critical = root;
  SYMnode* critical_parent = nullptr;
  SYMnode* parent = nullptr;
  SYMnode* n = root;
  uint8_t dir = kEven;
  while (n) {
    int c = symbol_compare(node->hash, node->name, n->hash, n->name);
    // No link or balance has changed yet, so a duplicate key leaves the tree as it was.
    if (c == 0) {
      delete node;
      return n;
    }
    if (n->balance != kEven) {
      critical = n;
      critical_parent = parent;
    }
    parent = n;
    dir = c < 0 ? kLeft : kRight;
    n = child(n, dir);
  }
  child(parent, dir) = node;

  auto side_of = [&](SYMnode* at) -> uint8_t {
    return symbol_compare(node->hash, node->name, at->hash, at->name) < 0 ? kLeft : kRight;
  };
  uint8_t d = side_of(critical);
  uint8_t o = d == kLeft ? kRight : kLeft;
  // Every node between the critical one and the new one was even, or it would be the critical one
  // itself; each now leans towards the new node.
  for (SYMnode* p = child(critical, d); p != node;) {
    p->balance = side_of(p);
    p = child(p, p->balance);
  }

  // An even critical node can only be the root, with the whole path even: the tree has grown by
  // one level.
  if (critical->balance == kEven) {
    critical->balance = d;
    return node;
  }
  // The new node went to the lower side, so the height here is unchanged and nothing above is
  // affected.
  if (critical->balance == o) {
    critical->balance = kEven;
    return node;
  }
  SYMnode* c = child(critical, d);
  SYMnode* top;
  // Keys 1, 2, 3 inserted in that order: critical is 1, c is 2 and leans right too, so 2 rises
  // with 1 and 3 below it.
  if (c->balance == d) {  // single rotation
    child(critical, d) = child(c, o);
    child(c, o) = critical;
    critical->balance = c->balance = kEven;
    top = c;
  } else {  // double rotation
    // Keys 1, 3, 2: critical is 1, c is 3 but leans left, so g, here the new node 2, rises between
    // them.
    SYMnode* g = child(c, o);
    child(c, o) = child(g, d);
    child(g, d) = c;
    child(critical, d) = child(g, o);
    child(g, o) = critical;
    // The subtree of g on side d goes to c, the other to critical; whichever receives the lower
    // one leans away from it. When g is the new node itself, both end up even.
    critical->balance = g->balance == d ? o : kEven;
    c->balance = g->balance == o ? d : kEven;
    g->balance = kEven;
    top = g;
  }
  link_to(root, critical_parent, critical) = top;
  return node;
}

void SYMtable::remove(SYMnode* node) {
  if (!node) return;
  if (node->left || node->right) raise_uncle("SYMtable::remove: the node has subtrees");
  SYMnode* parent = nullptr;
  SYMnode* n = root;
  // The walk stops on the node's address, not its key: a foreign node with an equal key runs on to
  // the error below.
  while (n && n != node) {
    parent = n;
    n = symbol_compare(node->hash, node->name, n->hash, n->name) < 0 ? n->left : n->right;
  }
  if (!n) raise_uncle("SYMtable::remove: the node is not in the table");
  link_to(root, parent, node) = nullptr;
  delete node;
}
