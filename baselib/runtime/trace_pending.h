// A pending failure that carries its message to the next traced call.
#pragma once

class TBtable;

// As TBtable::set_pending, on the calling thread's own stack; the failure raised at its
// next traced call has the text (line feeds at its end dropped), so that the console and
// the log show why the run ended.
void set_pending_failure(TBtable& stack, int code, const char* text);

struct textlocator;
// The script position an Edit answer to a pause is about (line 0: none): the stop raised
// at the calling thread's next traced call (code 255) carries it, so that the editor
// opens there.
void set_pending_place(const textlocator& where);
