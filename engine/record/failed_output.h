// An output of the run that could not be written whole: said with its file and reason
// on the console, the trace log and the problem log, and counted so that the run does
// not end as done.
#pragma once

class pderec;

namespace failed_output {

void say(pderec* p, const char* text);

}  // namespace failed_output
