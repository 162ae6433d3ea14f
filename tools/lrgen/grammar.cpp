// Reader of the grammar text: directives, symbol declarations and productions.
//
// Form: "# comment" to the line end; "%name N", "%terminals ...",
// "%nonterminals ...", "%expect N" each on one line; productions
// "lhs : a b c {action} | d e ;", where an action is a number optionally followed
// by its handler's name ("{14 rdexpr::eqnum}"). Names are bare words or quoted
// with " or '.
#include "tools/lrgen/grammar.h"

#include <cctype>
#include <map>

namespace lrgen {

namespace {

struct word {
  enum kind_t { kName, kPunct, kAction, kDirective, kEnd } kind = kEnd;
  std::string text;
  int line = 0;
  bool quoted = false;
  std::string handler;  // of an action
};

// One to five decimal digits: an action number or a count, before its range check.
bool is_short_number(const std::string& t) {
  // The length limit also keeps the later std::stoi and std::stol calls from overflowing: the
  // largest value that passes is 99999.
  return !t.empty() && t.size() <= 5 && t.find_first_not_of("0123456789") == std::string::npos;
}

bool is_punct(char c) { return c == ':' || c == '|' || c == ';'; }
// Characters that end an unquoted name even without a blank, so "a:b" is three words. '%' is not
// among them and may stand inside a name.
bool ends_bare(char c) {
  return std::isspace(static_cast<unsigned char>(c)) || is_punct(c) || c == '{' || c == '}' || c == '#' ||
         c == '"' || c == '\'';
}

// Holds the whole input as lines. A word never runs over a line end, so quotes and braces must
// close on the line that opens them.
class scanner {
 public:
  scanner(std::istream& in, const std::string& source) : source_(source) {
    std::string line;
    while (std::getline(in, line)) lines_.push_back(line);
  }

  // Being [[noreturn]], it lets callers such as symbol() go on without a return after a failure.
  [[noreturn]] void fail(int line, const std::string& message) const {
    throw grammar_error(source_ + ":" + std::to_string(line) + ": " + message);
  }

  word next() {
    for (;;) {
      // The end can be asked for repeatedly and carries the number of the last line, so an error
      // about a cut-off rule still points into the text.
      if (row_ >= lines_.size()) return word{word::kEnd, "", static_cast<int>(lines_.size()), false, ""};
      const std::string& l = lines_[row_];
      while (col_ < l.size() && std::isspace(static_cast<unsigned char>(l[col_]))) ++col_;
      // '#' starts a comment only where a word could start outside quotes or braces; a quoted "#"
      // is read by scan() as a name.
      if (col_ >= l.size() || l[col_] == '#') {
        ++row_;
        col_ = 0;
        continue;
      }
      return scan(l);
    }
  }

 private:
  word scan(const std::string& l) {
    int line = static_cast<int>(row_) + 1;
    char c = l[col_];
    if (is_punct(c)) {
      ++col_;
      return word{word::kPunct, std::string(1, c), line, false, ""};
    }
    if (c == '"' || c == '\'') {
      // There is no escape character. A name containing one kind of quote has to be written in the
      // other kind.
      size_t close = l.find(c, col_ + 1);
      if (close == std::string::npos) fail(line, "name not closed by " + std::string(1, c));
      word w{word::kName, l.substr(col_ + 1, close - col_ - 1), line, true, ""};
      col_ = close + 1;
      return w;
    }
    if (c == '{') {
      size_t close = l.find('}', col_);
      if (close == std::string::npos) fail(line, "action not closed by }");
      std::string inside = l.substr(col_ + 1, close - col_ - 1);
      col_ = close + 1;
      // "{14 rdexpr::eqnum}" has its blank at 2: the digits are "14", and the handler runs from 3
      // to the last non-blank. In "{14}" there is no blank, so the whole inside is taken as
      // digits.
      size_t blank = inside.find_first_of(" \t");
      // A blank right after the brace leaves digits empty, so "{ 14}" is refused below.
      std::string digits = inside.substr(0, blank);
      std::string handler;
      // npos means no handler here, both without a blank and when nothing but blanks follows the
      // number.
      size_t from = blank == std::string::npos ? blank : inside.find_first_not_of(" \t", blank);
      if (from != std::string::npos) {
        size_t to = inside.find_last_not_of(" \t");
        handler = inside.substr(from, to + 1 - from);
        if (handler.find_first_of(" \t") != std::string::npos)
          fail(line, "action \"{" + inside + "}\" names more than one handler");
      }
      // The order matters: std::stol runs only on text already known to be one to five digits.
      // 65535 is the limit because actions are stored in 16-bit table rows.
      if (!is_short_number(digits) || std::stol(digits) > 65535)
        fail(line, "action \"{" + inside + "}\" is not a number 0..65535");
      if (!handler.empty() && std::stol(digits) == 0) fail(line, "action 0 runs no handler to name");
      word w{word::kAction, digits, line, false, ""};
      w.handler = handler;
      return w;
    }
    if (c == '}') fail(line, "stray }");
    // Blanks, '#', punctuation, quotes and braces have all been dealt with by now, so a bare word
    // takes at least one character and the scan always moves on.
    size_t end = col_;
    while (end < l.size() && !ends_bare(l[end])) ++end;
    // '%' makes a directive only as the first character of a bare word; a quoted "%x" is a name.
    word w{c == '%' ? word::kDirective : word::kName, l.substr(col_, end - col_), line, false, ""};
    col_ = end;
    return w;
  }

  std::string source_;
  std::vector<std::string> lines_;
  size_t row_ = 0;
  size_t col_ = 0;
};

// Reads in one pass with one word of lookahead. Symbols must be declared above the rules that use
// them, since names become numbers at once; rules about the whole grammar wait for check().
class reader {
 public:
  reader(std::istream& in, const std::string& source) : scan_(in, source) { g_.source = source; }

  grammar run() {
    word w = scan_.next();
    // directive() and rule() both take the word that opens them and return the first word they did
    // not use, which is how the loop advances.
    while (w.kind != word::kEnd) {
      if (w.kind == word::kDirective) {
        w = directive(w);
      } else if (w.kind == word::kName) {
        w = rule(w);
      } else {
        scan_.fail(w.line, "a production must start with its left-hand symbol, not \"" + w.text + "\"");
      }
    }
    check();
    return std::move(g_);
  }

 private:
  // Arguments of a directive are the words on its own line.
  word directive(const word& d) {
    std::vector<word> args;
    word w = scan_.next();
    // The word that ends the loop belongs to a later line and is returned to run(), not lost.
    while (w.kind != word::kEnd && w.line == d.line) {
      // Bare digits are names to the scanner, so the count of %expect passes this test.
      if (w.kind != word::kName) scan_.fail(w.line, "\"" + w.text + "\" is no name");
      args.push_back(w);
      w = scan_.next();
    }
    if (d.text == "%name") {
      if (args.size() != 1) scan_.fail(d.line, "%name takes one name");
      if (!g_.name.empty()) scan_.fail(d.line, "%name given twice");
      g_.name = args[0].text;
      for (char c : g_.name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
          scan_.fail(d.line, "%name must be an identifier");
    } else if (d.text == "%terminals") {
      // Terminals must have the lowest numbers, because elsewhere a symbol is told to be a
      // terminal by x <= last_terminal. Several %terminals lines are fine as long as no
      // nonterminal has been declared.
      if (g_.last_symbol() > g_.last_terminal) scan_.fail(d.line, "%terminals after %nonterminals");
      for (const word& a : args) declare(a);
      g_.last_terminal = g_.last_symbol();
    } else if (d.text == "%nonterminals") {
      for (const word& a : args) declare(a);
    } else if (d.text == "%expect") {
      if (args.size() != 1 || !is_short_number(args[0].text)) scan_.fail(d.line, "%expect takes a count");
      g_.expect = std::stoi(args[0].text);
    } else {
      scan_.fail(d.line, "unknown directive " + d.text);
    }
    return w;
  }

  void declare(const word& a) {
    if (a.text.empty()) scan_.fail(a.line, "empty symbol name");
    if (static_cast<int>(a.text.size()) > grammar::kNameLimit)
      scan_.fail(a.line, "symbol name \"" + a.text + "\" is longer than 40 characters");
    if (index_.count(a.text) || a.text == "<empty>") scan_.fail(a.line, "symbol \"" + a.text + "\" declared twice");
    // A symbol's number is its position in g_.symbols, so the index must be taken before the push.
    // Terminals and nonterminals share one set of names.
    index_[a.text] = static_cast<int>(g_.symbols.size());
    g_.symbols.push_back(a.text);
  }

  int symbol(const word& w) const {
    auto it = index_.find(w.text);
    if (it == index_.end()) scan_.fail(w.line, "symbol \"" + w.text + "\" is not declared");
    return it->second;
  }

  // lhs ":" alternative ("|" alternative)* ";"
  word rule(const word& lhs_word) {
    // The left side must already be declared and lie above last_terminal. Each pass of the loop
    // below reads one alternative and stores it as a production of its own.
    int lhs = symbol(lhs_word);
    if (lhs <= g_.last_terminal) scan_.fail(lhs_word.line, "\"" + lhs_word.text + "\" is a terminal");
    word w = scan_.next();
    if (w.kind != word::kPunct || w.text != ":") scan_.fail(w.line, "\":\" expected after " + lhs_word.text);
    for (;;) {
      production p;
      p.lhs = lhs;
      // w is still the ":" or "|" before the alternative, so errors about it name the line where
      // it begins.
      p.line = w.line;
      w = scan_.next();
      while (w.kind == word::kName) {
        p.rhs.push_back(symbol(w));
        w = scan_.next();
      }
      if (w.kind == word::kAction) {
        // The scanner has already checked the digits and the range, so this conversion cannot
        // fail.
        p.action = std::stoi(w.text);
        p.handler = w.handler;
        name_handler(p, w.line);
        w = scan_.next();
      }
      // Empty alternatives are refused because the lookahead computation takes the last symbol of
      // each right side and assumes that nothing is nullable.
      if (p.rhs.empty()) scan_.fail(p.line, "empty production of " + lhs_word.text + " (not supported)");
      if (static_cast<int>(p.rhs.size()) > grammar::kMaxLength)
        scan_.fail(p.line, "production of " + lhs_word.text + " longer than 10 symbols");
      g_.productions.push_back(p);
      // w keeps the "|", from which the next pass takes its line number.
      if (w.kind == word::kPunct && w.text == "|") continue;
      if (w.kind == word::kPunct && w.text == ";") return scan_.next();
      scan_.fail(w.line, "\"|\" or \";\" expected, not \"" + w.text + "\"");
    }
  }

  // One action runs one handler: a number keeps the name it was first given, and
  // a name belongs to one number, so that handlers can be bound by name.
  void name_handler(const production& p, int line) {
    // Two maps, one for each direction, guard the pairing; emplace leaves an existing entry alone
    // and returns it for comparison. After {14 f}, {14 g} fails on the number and {15 f} fails on
    // the name.
    if (p.handler.empty()) return;
    auto [n, fresh_number] = handler_of_.emplace(p.action, p.handler);
    if (!fresh_number && n->second != p.handler)
      scan_.fail(line, "action " + std::to_string(p.action) + " is named " + n->second + " already, not " + p.handler);
    auto [a, fresh_name] = action_of_.emplace(p.handler, p.action);
    if (!fresh_name && a->second != p.action)
      scan_.fail(line, "handler " + p.handler + " is action " + std::to_string(a->second) + " already, not " +
                           std::to_string(p.action));
  }

  // Tests that need the complete text. Their messages give the source without a line.
  void check() {
    const std::string& src = g_.source;
    auto fail = [&](const std::string& m) { throw grammar_error(src + ": " + m); };
    if (g_.name.empty()) fail("%name missing");
    if (g_.last_terminal < 1) fail("no terminals declared");
    // terminal_set is a bitset sized by kMaxTerminal, so a higher number would fall outside it.
    if (g_.last_terminal > grammar::kMaxTerminal) fail("more than 255 terminals");
    if (g_.last_symbol() <= g_.last_terminal) fail("no nonterminals declared");
    // Symbol and production numbers go into 16-bit table cells.
    if (g_.last_symbol() > 65535) fail("more than 65535 symbols");
    if (g_.productions.empty() || g_.productions.size() > 65535) fail("1 to 65535 productions needed");
    std::vector<int> count(g_.symbols.size(), 0);
    for (size_t i = 0; i < g_.productions.size(); ++i) {
      production& p = g_.productions[i];
      ++count[p.lhs];
      // The first state accepts on the start symbol; a goto on it there would clash.
      for (int s : p.rhs)
        if (s == g_.start()) fail(g_.text(static_cast<int>(i) + 1) + ": the start symbol may not be used on a right-hand side");
      // A handler may be named on just one of the productions sharing an action, even the last, so
      // names are spread only now that all are read. Action 0 is never in the map, as the scanner
      // refuses a name for it.
      if (p.handler.empty() && handler_of_.count(p.action)) p.handler = handler_of_[p.action];
    }
    // A nonterminal without productions could never be completed, so a declared but undefined one
    // is an error even if unused.
    for (int s = g_.start(); s <= g_.last_symbol(); ++s)
      if (count[s] == 0) fail("nonterminal " + g_.symbols[s] + " has no production");
  }

  scanner scan_;
  grammar g_;
  std::map<std::string, int> index_;
  std::map<int, std::string> handler_of_;
  std::map<std::string, int> action_of_;
};

}  // namespace

// p counts from 1, as in the automaton's items. The result has the form "A : b c", without action
// or handler.
std::string grammar::text(int p) const {
  const production& r = productions[p - 1];
  std::string t = symbols[r.lhs] + " :";
  for (int s : r.rhs) t += " " + symbols[s];
  return t;
}

// The result is indexed by action number, and numbers without a named handler hold "". With names
// for actions 2 and 5 alone it has six elements, of which 0, 1, 3 and 4 are empty. It is empty
// when no handler is named.
std::vector<std::string> grammar::handler_names() const {
  std::vector<std::string> names;
  for (const production& p : productions) {
    if (p.handler.empty()) continue;
    if (static_cast<int>(names.size()) <= p.action) names.resize(p.action + 1);
    names[p.action] = p.handler;
  }
  return names;
}

// The reader serves one call, since run() moves the grammar out. Bad input leaves as a
// grammar_error, so a grammar that is returned has passed check().
grammar read_grammar(std::istream& in, const std::string& source) { return reader(in, source).run(); }

}  // namespace lrgen
