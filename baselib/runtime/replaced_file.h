// Where a file that is written beside its name and renamed over it ends up: through
// the name's symbolic links, and never by a rename onto a device, a pipe or a socket;
// the writer's own temporary it is written under, its renaming into place, and the
// temporaries left by writers that were killed.
#pragma once
#include <string>

namespace replaced_file {

// The file a path names, following its symbolic links (a relative link from the
// link's own folder); empty when the links run in a loop.
std::string link_target(std::string path);

// Whether a file written anew at `target` (a link_target) may take its place by a
// rename: true unless a device, a pipe or a socket is there, which is written in
// place, since a rename would leave a plain file in its stead. (A folder there
// refuses the rename, as it refuses the file.)
bool by_rename(const std::string& target);

// What a temporary's name ends with: "<target>.<process>.<n>.part".
inline constexpr const char* kTemporarySuffix = ".part";

// Makes a temporary beside `target` that no other writer uses (two programs, or two
// writers in one, writing one name at once each write their own), empty with the
// mode a new file gets, open for writing and noted as unfinished. Its descriptor, or
// -1 with errno (and `temp` empty) when it can't be made.
int make_temporary(const std::string& target, std::string& temp);

// The target a temporary's name stands for, and its writer's process; empty when the
// name is not one make_temporary makes.
std::string target_of(const std::string& temp, long* writer = nullptr);

// Puts a temporary of make_temporary in its target's place; false with errno.
bool put_in_place(const std::string& temp);

// Removes a temporary that is not to take its target's place.
void discard(const std::string& temp);

// "What was written is left in" the temporary, on a line of its own, when it is still
// there (its folder was made read-only, say); else nothing.
std::string left_note(const std::string& temp);

// Whether the process `writer` still runs (on this machine).
bool writer_alive(long writer);

// The temporary of `target` that a running writer has written to last; empty when no
// running writer has one (the target is then whole, as far as it can be known).
std::string live_temporary(const std::string& target);

// Removes the temporaries in `folder` whose target's file name begins with `prefix` and
// whose writer no longer runs: a killed run leaves them, nothing else will take them.
// Their count.
int remove_stale(const std::string& folder, const std::string& prefix);

}  // namespace replaced_file
