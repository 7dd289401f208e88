// Whether a standard stream is a terminal, for output meant only for a person watching.
#pragma once

#include <cstdio>

bool streamIsTerminal(FILE* stream);
