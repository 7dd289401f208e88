// The words a command was started with, as the companion tool takes them: UTF-8 text on every
// system, so that a name reaches the file calls exactly as it was typed.
#pragma once

#include <string>
#include <vector>

// The arguments after the program's name. On Windows they are taken from the wide command line
// (the ANSI one would have turned a letter its code page lacks into a look-alike), and every
// later name is read as UTF-8.
std::vector<std::string> commandLineWords(int argc, char** argv);
