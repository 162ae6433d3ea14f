// A pending failure that carries its message to the next traced call.
#pragma once

class TBtable;

// As TBtable::set_pending, on the calling thread's own stack; the failure raised at its
// next traced call has the text (line feeds at its end dropped), so that the console and
// the log show why the run ended.
void set_pending_failure(TBtable& stack, int code, const char* text);
