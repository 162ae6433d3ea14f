// Demonstrations of the readers: a small grammar on the LR engine and the settings file.
#pragma once

namespace demo {

// Evaluates a few expressions and shows a syntax error with its expected symbols.
void show_grammar();
// Reads, writes and re-reads the settings file in a temporary home folder.
void show_settings();

}  // namespace demo
