// A script's own text (titles, labels, names) as the toolkit's string: the editor writes
// scripts in UTF-8, older ones may be Latin-1.
#pragma once
#include <QString>

// UTF-8 when the bytes are UTF-8, else Latin-1; `latin1`, when given, tells which.
QString script_text(const char* bytes, qsizetype size, bool* latin1 = nullptr);
inline QString script_text(const char* text) { return script_text(text ? text : "", text ? qstrlen(text) : 0); }
