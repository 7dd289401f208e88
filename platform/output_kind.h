// What an output stream leads to: whether it is a terminal, and how wide that is, for
// output meant only for a person watching; and how a closed pipe behind one is met.
#pragma once

#include <cstdio>

bool streamIsTerminal(FILE* stream);
// The width the terminal reports for the stream, or 0 when it is no terminal or does not say.
int terminalColumns(FILE* stream);
// A terminal that shows colour escapes (on a console that must first be asked to); whether the
// user wants them (NO_COLOR, TERM) is the caller's.
bool terminalShowsColour(FILE* stream);
// Whether text for a person is read as UTF-8: the locale's character set, or the console's
// output code page.
bool textIsUtf8();
// A write into a pipe whose reader has gone then fails with an error, as a full disk does,
// instead of ending the process by a signal.
void ignoreBrokenPipes();
