// The nearest of a list of names to a word the script misspelled, for the hint that
// follows an error about that word.
#pragma once
#include <span>

// The name of `names` nearest to `word` (letters compared without case) when it is a
// few edits away, null when none is near enough to be the one meant.
const char* nearest_name(const char* word, std::span<const char* const> names);

// The section keywords a script is made of, as a user writes them.
std::span<const char* const> section_names();
