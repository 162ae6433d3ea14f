// The guide's tables taken from the program: the SELECT, DEBUG and PRINT tables, the
// built-in name table and the coordinate systems of the reader, and the plot items,
// modifiers, operators and boundary condition kinds of its grammar.
#include "tools/guidegen/catalog.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "baselib/runtime/bstring.h"
#include "baselib/runtime/bstringvector.h"
#include "engine/reader/idtable.h"
#include "engine/reader/metrics.h"
#include "engine/reader/select_names.h"
#include "engine/record/metricrec.h"
#include "engine/record/pderec.h"
#include "engine/solve/control.h"
#include "tools/guidegen/index.h"
#include "tools/lrgen/grammar.h"

namespace guidegen {

namespace {

// Binary mode keeps the file's bytes as they are, so a CR before a line end stays in the text; the
// index trims it later. A file that cannot be opened throws, so no caller takes empty text for its
// content.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Keeps the order in which strings are first seen, which becomes the row order of the tables built
// with it. Empty strings are dropped.
void add_unique(std::vector<std::string>& list, const std::string& s) {
  if (!s.empty() && std::find(list.begin(), list.end(), s) == list.end()) list.push_back(s);
}

// ---- the grammar ---------------------------------------------------------------

class grammar_view {
 public:
  // Uses the same grammar reader as the table generator, so the tables follow that reader's rules;
  // a fault in the grammar ends the run with its exception.
  explicit grammar_view(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    g_ = lrgen::read_grammar(in, path);
  }

  // Throws rather than returning a marker: when a nonterminal named in this code is renamed in the
  // grammar, the run stops instead of giving a table with rows missing.
  int symbol(const std::string& name) const {
    for (size_t i = 0; i < g_.symbols.size(); ++i)
      if (g_.symbols[i] == name) return static_cast<int>(i);
    throw std::runtime_error("the grammar has no symbol " + name);
  }
  const std::string& name(int s) const { return g_.symbols[s]; }
  // Whether a word is one of the grammar's keywords (with or without its '@').
  bool has_keyword(const std::string& word) const {
    for (size_t i = 0; i < g_.symbols.size(); ++i)
      if (keyword(static_cast<int>(i)) && this->word(static_cast<int>(i)) == word) return true;
    return false;
  }
  // Terminals written in angle brackets are tokens without a fixed spelling here, so they do not
  // count as keywords: `SELECT` would, `<eof>` does not.
  bool keyword(int s) const { return g_.is_terminal(s) && name(s).front() != '<'; }
  std::string word(int s) const { return name(s).front() == '@' ? name(s).substr(1) : name(s); }

  // The pointers lead into g_.productions, so they stay valid only as long as this view does. They
  // come in the grammar's order, which the tables keep.
  std::vector<const lrgen::production*> of(const std::string& lhs) const {
    std::vector<const lrgen::production*> out;
    const int s = symbol(lhs);
    for (const lrgen::production& p : g_.productions)
      if (p.lhs == s) out.push_back(&p);
    return out;
  }

  // The keywords a production of `lhs` begins with, after the left-recursive `lhs`
  // itself when `after_self`; a leading nonterminal gives its own beginnings, and one
  // whose every production is a single keyword lets the run go on.
  std::vector<std::string> leads(const lrgen::production& p, bool after_self) const {
    // Builds every run of keywords side by side in `out`, extending all of them one symbol at a
    // time until a symbol ends the run.
    size_t i = 0;
    if (after_self) {
      // A production that is not left-recursive yields nothing in this mode, so the base case of a
      // list adds no words.
      if (p.rhs.empty() || p.rhs[0] != p.lhs) return {};
      i = 1;
    }
    // One empty run to start from; with an empty list the loops below would have nothing to
    // extend.
    std::vector<std::string> out{""};
    for (; i < p.rhs.size(); ++i) {
      const int s = p.rhs[i];
      if (keyword(s)) {
        for (std::string& o : out) o += (o.empty() ? "" : " ") + word(s);
        continue;
      }
      // A token without a spelling ends the run. So does the production's own left side, which
      // keeps a directly recursive rule from calling leads on itself without end.
      if (g_.is_terminal(s) || s == p.lhs) break;
      bool single_keywords = true;
      for (const lrgen::production* q : of(name(s)))
        single_keywords = single_keywords && q->rhs.size() == 1 && keyword(q->rhs[0]);
      // True while no keyword has been collected yet, that is, while the symbol stands at the very
      // beginning.
      const bool leading = out.size() == 1 && out[0].empty();
      // After a keyword, a nonterminal extends the run only if each of its productions is one
      // keyword; otherwise the run ends in front of it.
      if (!leading && !single_keywords) break;
      std::vector<std::string> sub;
      for (const lrgen::production* q : of(name(s)))
        for (const std::string& l : leads(*q, false)) add_unique(sub, l);
      // Every run so far is combined with every beginning of the nonterminal: runs {A} and
      // beginnings {X, Y} give {A X, A Y}.
      std::vector<std::string> joined;
      for (const std::string& o : out)
        for (const std::string& l : sub) joined.push_back(o + (o.empty() ? "" : " ") + l);
      out = joined;
      // Only the beginnings of such a nonterminal are known, not where it ends, so later keywords
      // must not be joined to them.
      if (!single_keywords) break;
    }
    // The empty run is left over when no keyword was found; without it an empty result means just
    // that.
    out.erase(std::remove(out.begin(), out.end(), std::string()), out.end());
    return out;
  }

  // A production's right side as a script writes it.
  std::string form(const lrgen::production& p) const {
    // Maps grammar symbols to what a reader would type: punctuation as itself, operands as sample
    // letters or names. `<sum.header>` leaves its parenthesis open, so functions_table puts a
    // complete text in place of any SUM form.
    static const std::vector<std::pair<std::string, std::string>> kShown = {
        {"<(>", "("},           {"<)>", ")"},          {"<,>", ", "},           {"<,simplex>", ", e"},
        {"<simplex>", "e"},     {"<conditional>", "e"}, {"<expression>", "e"},   {"<conditional.angle>", "e"},
        {"<(primary)>", "e"},   {"<primary>", "e"},     {"<identifier>", "name"}, {"<string.term>", "'text'"},
        {"<literal>", "n"},     {"<point.def>", "(x, y)"}, {"<const.point>", "(x, y)"}, {"<bare.point>", "x, y"},
        {"<point.ident>", "point"}, {"<sharp>", "#"}, {"<VAL>", "VAL"},      {"<var.id>", "u"},
        {"<equal>", " = "},     {"<sum.header>", "SUM(name, e, e, "},
    };
    std::string out;
    for (int s : p.rhs) {
      if (keyword(s)) {
        // Only keywords get a space before them, and none at the start, after "(" or after a space
        // such as the one in ", ". Mapped texts are appended directly, so a keyword F followed by
        // `<(>`, `<simplex>` and `<)>` gives "F(e)".
        if (!out.empty() && out.back() != '(' && out.back() != ' ') out += " ";
        out += word(s);
        continue;
      }
      // A symbol missing from kShown appears as "?" in the guide instead of stopping the run; add
      // it to the list when that shows up.
      std::string shown = "?";
      for (const auto& k : kShown)
        if (k.first == name(s)) shown = k.second;
      out += shown;
    }
    return out;
  }

  const lrgen::grammar& raw() const { return g_; }

 private:
  lrgen::grammar g_;
};

std::string join(const std::vector<std::string>& list, const char* between) {
  std::string out;
  for (const std::string& s : list) out += (out.empty() ? "" : between) + s;
  return out;
}

std::string in_code(const std::string& s) { return "`" + s + "`"; }

// ---- the tables ----------------------------------------------------------------

table select_table() {
  pderec record(nullptr, bstring("guide"), bstring("./"), 1, false);
  control::preset(&record);
  table t{"select", {"name", "written", "default", "meaning"}, {}};
  // Each row has three cells for four columns: the meaning is not generated, and kept_meaning
  // stays true so that the pages supply it. The same holds for the other tables here with a
  // meaning column.
  for (const switches::select_name& n : switches::select_names(record))
    t.rows.push_back({n.name, in_code(n.form), n.preset_text});
  return t;
}

// The sort must come before std::unique, which removes only neighbouring duplicates.
table names_table(const char* id, const std::vector<std::string>& names) {
  table t{id, {"name", "meaning"}, {}};
  std::vector<std::string> sorted = names;
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  for (const std::string& n : sorted) t.rows.push_back({n});
  return t;
}

// Bit k-1 of the mask stands for k arguments, k from 1 to 8. Mask 1 gives "1", 6 gives "2 or 3", 7
// gives "1 to 3", 5 gives "1 or 3" and 0 gives "none".
std::string argument_counts(int mask) {
  std::vector<int> n;
  for (int k = 1; k <= 8; ++k)
    if (mask & (1 << (k - 1))) n.push_back(k);
  if (n.empty()) return "none";
  if (n.size() == 1) return std::to_string(n[0]);
  // The counts are ascending and distinct, so they have no gap exactly when the span equals their
  // number: 1, 2, 3 spans 3 and is a run, while 1, 3 spans 3 with only two counts.
  const bool run = n.back() - n.front() + 1 == static_cast<int>(n.size());
  if (run && n.size() > 2) return std::to_string(n.front()) + " to " + std::to_string(n.back());
  std::vector<std::string> words;
  for (int k : n) words.push_back(std::to_string(k));
  return join(words, " or ");
}

// The quoted names of the calls `call("NAME")` in a source file.
std::vector<std::string> named_in_calls(const std::string& path, const std::string& call) {
  std::vector<std::string> out;
  const std::string text = read_file(path);
  // `call` goes into the pattern unescaped, so it must be a plain identifier. Only a literal
  // upper-case name directly inside the parentheses matches; a call with a variable or with extra
  // spaces is passed over.
  const std::regex named(call + R"(\(\"([A-Z][A-Z0-9_]*)\"\))");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), named); it != std::sregex_iterator(); ++it)
    add_unique(out, (*it)[1].str());
  return out;
}

// The names every script is read without: hidden by the parse stage before the reading
// and shown again by no SELECT control (LAMBDA and MODE come back with MODES).
std::vector<std::string> hidden_names(const std::string& source_dir) {
  const std::vector<std::string> shown = named_in_calls(source_dir + "/engine/reader/switches_select.cpp", "enable_name");
  std::vector<std::string> out;
  // A name that is both disabled and enabled somewhere stays in the guide, because some script can
  // get it back.
  for (const std::string& n : named_in_calls(source_dir + "/engine/solve/parse_stage.cpp", "disable_name"))
    if (std::find(shown.begin(), shown.end(), n) == shown.end()) out.push_back(n);
  return out;
}

// Rows come from two sources: first the built-in list with its argument masks, then the keywords
// that the grammar itself reads at the start of an expression, shown by their written forms.
// Hidden names are left out of both.
table functions_table(const grammar_view& g, const std::string& source_dir) {
  table t{"functions", {"name", "arguments", "meaning"}, {}};
  const std::vector<std::string> hidden = hidden_names(source_dir);
  auto is_hidden = [&](const std::string& n) { return std::find(hidden.begin(), hidden.end(), n) != hidden.end(); };
  for (const idtable::builtin_info& b : idtable::builtin_list())
    if (!is_hidden(b.name)) t.rows.push_back({b.name, argument_counts(b.argmask)});
  t.rows.push_back({"PI", "none (a constant)"});
  // The names the grammar reads as keywords inside expressions.
  std::vector<std::string> order;
  // Runs parallel to `order`: forms[i] holds the written forms of order[i], so both must grow
  // together.
  std::vector<std::vector<std::string>> forms;
  for (const char* lhs : {"<primary>", "<vprimary>", "<surface.fun>"})
    for (const lrgen::production* p : g.of(lhs)) {
      // The lines below read rhs[0], which an empty right side does not have.
      if (p->rhs.empty()) continue;
      const int first = p->rhs[0];
      // Productions that begin with anything but a keyword, `<VAL>` or `<sum.header>` get an empty
      // key and are skipped, for example those that begin with a parenthesis.
      std::string key = g.keyword(first) ? g.word(first) : g.name(first) == "<VAL>" ? "VAL" : "";
      if (g.name(first) == "<sum.header>") key = "SUM";
      if (key.empty() || is_hidden(key)) continue;
      auto it = std::find(order.begin(), order.end(), key);
      if (it == order.end()) {
        order.push_back(key);
        forms.emplace_back();
        // The iterator is taken again because push_back may have moved the elements; its distance
        // from begin() is the index into forms.
        it = order.end() - 1;
      }
      std::string f = g.form(*p);
      // The header's open form cannot be completed from this production alone, so the whole text
      // is fixed; add_unique then folds several SUM productions into one form.
      if (key == "SUM") f = "SUM(name, e, e, e)";
      add_unique(forms[it - order.begin()], in_code(f));
    }
  for (size_t i = 0; i < order.size(); ++i) t.rows.push_back({order[i], join(forms[i], " or ")});
  // EVAL is VAL written otherwise.
  t.rows.push_back({"EVAL", "as VAL"});
  return t;
}

table operators_table(const grammar_view& g) {
  static const std::vector<std::pair<std::string, std::string>> kGlyphs = {
      {"<plus>", "+"}, {"<minus>", "-"},   {"<times>", "*"},    {"<divide>", "/"},  {"<timesplus>", "*+"},
      {"<timestimes>", "**"}, {"<divdiv>", "//"}, {"<^>", "^"}, {"<ltn>", "<"},    {"<leq>", "<="},
      {"<equal>", "="}, {"<neq>", "<>"},   {"<geq>", ">="},     {"<gtr>", ">"},
  };
  // Punctuation, and a token the lexer never returns (it reads "**" as the matrix product).
  static const std::vector<std::string> kSkipped = {"<(>", "<)>", "<power>"};
  // Walks the terminals on the right sides of the expression rules. The order of the rule names
  // below, then first use, sets the order of the rows; an operator used by several rules is listed
  // once.
  std::vector<std::string> ops;
  for (const char* lhs : {"<expression>", "<signed.vterm>", "<vterm>", "<vfactor>", "<simplex>", "<signed.term>",
                          "<term>", "<factor>", "<relation>", "<comparison>", "<comparison1>", "<if.clause>",
                          "<if.expr>"})
    for (const lrgen::production* p : g.of(lhs))
      for (int s : p->rhs) {
        if (!g.raw().is_terminal(s)) continue;
        if (std::find(kSkipped.begin(), kSkipped.end(), g.name(s)) != kSkipped.end()) continue;
        std::string shown;
        if (g.keyword(s)) shown = g.word(s);
        for (const auto& k : kGlyphs)
          if (k.first == g.name(s)) shown = k.second;
        // A terminal that is no keyword must be in kGlyphs or kSkipped. A new operator token in
        // these rules therefore stops the run until it is added to one of them.
        if (shown.empty()) throw std::runtime_error("no written form for the operator token " + g.name(s));
        add_unique(ops, shown);
      }
  table t{"operators", {"operator", "meaning"}, {}};
  for (const std::string& o : ops) t.rows.push_back({o});
  return t;
}

table coordinates_table(const grammar_view& g) {
  table t{"coordinates", {"name", "dimensions", "coordinates", "meaning"}, {}};
  for (const char* name : metrics::system_names()) {
    // A system named like a keyword (CYLINDER, SPHERE) is refused after COORDINATES,
    // where the grammar takes a name only.
    if (g.has_keyword(name)) continue;
    std::vector<std::string> dims, coords;
    // Asks for the system with one, two and three dimensions in turn and collects the distinct
    // answers, since the returned count need not equal the hint.
    for (int hint = 1; hint <= 3; ++hint) {
      metricrec m;
      bstringvector names;
      const int d = metrics::get_metric(m, name, hint, names);
      std::vector<std::string> shown;
      // The coordinate names are read from index 1 to d, not from 0.
      for (int k = 1; k <= d; ++k) shown.push_back(names[k].c_str());
      // A dimension count already listed adds nothing, so a system that answers 2 to every hint
      // ends with the single entry "2".
      if (std::find(dims.begin(), dims.end(), std::to_string(d)) != dims.end()) continue;
      dims.push_back(std::to_string(d));
      coords.push_back(in_code(join(shown, ", ")));
    }
    // A fresh record and name list, so nothing from the last hint remains when the time name is
    // read from index 4.
    metricrec m;
    bstringvector names;
    metrics::get_metric(m, name, 0, names);
    const std::string time = ", time " + in_code(names[4].c_str());
    // With counts 1, 2 and 3 the cell reads "1, 2, 3 (2 unless given)" and the coordinate lists
    // follow in the same order, separated by "; ". The note about 2 is fixed text and must be
    // changed by hand if the default changes.
    if (dims.size() == 1) t.rows.push_back({name, dims[0], coords[0] + time});
    else t.rows.push_back({name, join(dims, ", ") + " (2 unless given)", join(coords, "; ") + time});
  }
  return t;
}

table plot_items_table(const grammar_view& g) {
  table t{"plot-items", {"item", "written", "meaning"}, {}};
  std::vector<std::string> order;
  std::vector<std::vector<std::string>> forms;
  // Groups forms by item as functions_table does: the first use of a key makes its row, later ones
  // add a form to it.
  auto add = [&](const std::string& key, const std::string& f) {
    auto it = std::find(order.begin(), order.end(), key);
    if (it == order.end()) {
      order.push_back(key);
      forms.emplace_back();
      it = order.end() - 1;
    }
    add_unique(forms[it - order.begin()], in_code(f));
  };
  // These productions are taken to begin with a keyword, and their full right side is shown. The
  // groups below show a fixed "(e, ...)" instead.
  for (const lrgen::production* p : g.of("<2D.plot>")) add(g.word(p->rhs[0]), g.form(*p));
  for (const lrgen::production* p : g.of("<elevation.header>")) add(g.word(p->rhs[0]), g.word(p->rhs[0]) + "(e, ...)");
  // Here a production may begin with something other than a keyword; such a one names no item and
  // is skipped.
  for (const lrgen::production* p : g.of("<histarg>"))
    if (g.keyword(p->rhs[0])) add(g.word(p->rhs[0]), g.word(p->rhs[0]) + "(e, ...)");
  for (const lrgen::production* p : g.of("<exporter>")) add(g.word(p->rhs[0]), g.word(p->rhs[0]) + "(e, ...)");
  for (size_t i = 0; i < order.size(); ++i) t.rows.push_back({order[i], join(forms[i], " or ")});
  return t;
}

// The words the plot modifier code compares a modifier with, and the picture formats.
std::vector<std::string> modifier_words(const std::string& source_dir) {
  std::vector<std::string> out;
  const std::string mods = read_file(source_dir + "/engine/reader/rdplot_mods.cpp");
  // Two spellings are recognized in the source text: a comparison `is(w, "NAME")` and a table
  // entry `{"NAME", 3}`. Just one of the two groups matches each time. Writing the comparisons in
  // rdplot_mods.cpp in another way hides their words from the guide.
  static const std::regex word(R"(is\(w, \"([A-Z][A-Z0-9_]*)\"\)|\{\"([A-Z][A-Z0-9_]*)\", [0-9]+\})");
  for (auto it = std::sregex_iterator(mods.begin(), mods.end(), word); it != std::sregex_iterator(); ++it)
    add_unique(out, (*it)[1].matched ? (*it)[1].str() : (*it)[2].str());
  const std::string exports = read_file(source_dir + "/engine/reader/rdplot_export.cpp");
  std::smatch formats;
  // Captures the initializer of kFormats up to the first closing brace, so the array has to stay a
  // flat list of strings.
  if (!std::regex_search(exports, formats, std::regex(R"(kFormats\[[^\]]*\] = \{([^}]*)\})")))
    throw std::runtime_error("the picture formats of the export modifiers were not found");
  const std::string list = formats[1].str();
  static const std::regex name("\"([A-Z]+)\"");
  for (auto it = std::sregex_iterator(list.begin(), list.end(), name); it != std::sregex_iterator(); ++it)
    add_unique(out, (*it)[1].str());
  // A floor against silent loss: if the sources are reworded so that the patterns match little,
  // the run fails instead of shortening the table. The count is of distinct words, formats
  // included.
  if (out.size() < 20) throw std::runtime_error("too few plot modifier words found");
  return out;
}

table plot_modifiers_table(const grammar_view& g, const std::string& source_dir) {
  // The selector lists are left-recursive, so leads is asked for the words after the list itself;
  // these are what one more modifier can begin with.
  std::vector<std::string> keywords;
  for (const char* lhs : {"<plot.selector1>", "<plot.selector>", "<history1>", "<history>"})
    for (const lrgen::production* p : g.of(lhs))
      for (const std::string& l : g.leads(*p, true))
        if (l != "REPEAT" && l != "ENDREPEAT") add_unique(keywords, l);  // loops, not modifiers
  table t{"plot-modifiers", {"modifier", "kind", "meaning"}, {}};
  for (const std::string& k : keywords) t.rows.push_back({k, "keyword"});
  // A word that is also a keyword keeps only its keyword row, so no modifier appears twice.
  for (const std::string& w : modifier_words(source_dir))
    if (std::find(keywords.begin(), keywords.end(), w) == keywords.end()) t.rows.push_back({w, "word"});
  return t;
}

table boundary_table(const grammar_view& g) {
  // Each run of keywords counts as one kind: a production that begins with two keywords gives one
  // row holding both, not two rows.
  std::vector<std::string> kinds;
  for (const char* lhs : {"<bc.kind>", "<BC>", "<point.BC>", "<periodic1>"})
    for (const lrgen::production* p : g.of(lhs)) {
      // A function name before "(u)": the time derivative of a moving coordinate.
      if (!p->rhs.empty() && g.name(p->rhs[0]) == "<func.ident>") add_unique(kinds, "DT");
      for (const std::string& l : g.leads(*p, false)) add_unique(kinds, l);
    }
  table t{"boundary-conditions", {"kind", "meaning"}, {}};
  for (const std::string& k : kinds) t.rows.push_back({k});
  return t;
}

// The names the index lists: every keyword of the grammar, and the keys of the other
// tables that are words (the operators' glyphs are not).
std::vector<std::string> index_names(const grammar_view& g, const std::vector<table>& tables) {
  // Duplicates are left in, as a name may be a keyword and a table key at once; index_table sorts
  // and removes them.
  std::vector<std::string> out;
  for (size_t s = 0; s < g.raw().symbols.size(); ++s)
    if (g.keyword(static_cast<int>(s)) && g.name(static_cast<int>(s)).front() != '"') out.push_back(g.word(static_cast<int>(s)));
  for (const table& t : tables)
    for (const std::vector<std::string>& r : t.rows)
      if (std::isalpha(static_cast<unsigned char>(r.front()[0]))) out.push_back(r.front());
  return out;
}

// Takes only the .md files directly in docs/, not those in subdirectories. A directory iterator
// promises no order, so the sort by file name keeps the links of an index entry in the same order
// on every run.
std::vector<page_text> guide_pages(const std::string& source_dir) {
  std::vector<page_text> out;
  for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator(source_dir + "/docs"))
    if (e.path().extension() == ".md") out.push_back({e.path().filename().string(), read_file(e.path().string())});
  std::sort(out.begin(), out.end(), [](const page_text& a, const page_text& b) { return a.file < b.file; });
  return out;
}

}  // namespace

std::vector<table> program_tables(const std::string& source_dir) {
  grammar_view g(source_dir + "/engine/reader/pde.grammar");
  std::vector<table> out;
  out.push_back(select_table());
  out.push_back(names_table("debug", switches::debug_names()));
  out.push_back(names_table("print", switches::print_names()));
  out.push_back(functions_table(g, source_dir));
  out.push_back(operators_table(g));
  out.push_back(coordinates_table(g));
  out.push_back(plot_items_table(g));
  out.push_back(plot_modifiers_table(g, source_dir));
  out.push_back(boundary_table(g));
  // Must stay last: index_names collects the row keys of the tables already in `out`, and a table
  // added after this would have no names in the index.
  out.push_back(index_table(index_names(g, out), guide_pages(source_dir)));
  return out;
}

}  // namespace guidegen
