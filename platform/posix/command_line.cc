/*
 * Copies the arguments after the program's name into owned strings.
 */
#include "platform/command_line.h"

std::vector<std::string> commandLineWords(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}
