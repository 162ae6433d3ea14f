// Where a file that is written beside its name and renamed over it ends up: through
// the name's symbolic links, and never by a rename onto a device, a pipe or a socket;
// and the writer's own temporary it is written under.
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

}  // namespace replaced_file
