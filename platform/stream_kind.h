// What a standard stream is connected to: whether it is a terminal, and how wide that is, for
// output meant only for a person watching.
#pragma once

#include <cstdio>

bool streamIsTerminal(FILE* stream);
// The width the terminal reports for the stream, or 0 when it is no terminal or does not say.
int terminalColumns(FILE* stream);
