// Letting the run page's panes go of a record's plots before the record goes.
#pragma once

class pderec;

// The panes stop pointing into the record (they keep their pictures) and the record draws
// through no panel any more. Waits for the GUI thread: never call it under a lock that
// thread may wait for, as the close lock the Stop menu takes.
void release_panes(pderec& p);
