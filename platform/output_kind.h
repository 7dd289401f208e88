// What an output stream leads to: whether it is a terminal, and how wide that is, for
// output meant only for a person watching; and how a closed pipe behind one is met.
#pragma once

#include <cstdio>

bool streamIsTerminal(FILE* stream);
// The width the terminal reports for the stream, or 0 when it is no terminal or does not say.
int terminalColumns(FILE* stream);
// A write into a pipe whose reader has gone then fails with an error, as a full disk does,
// instead of ending the process by a signal.
void ignoreBrokenPipes();
