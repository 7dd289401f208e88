// How the Windows side of the harness starts a child, for tests that start one themselves.
#pragma once

#include <string>
#include <vector>

// The command line CreateProcess takes, each argument quoted as the C runtime splits it again.
std::string commandLine(const std::string& binary, const std::vector<std::string>& arguments);
// The test's environment with `added` entries (NAME=value) in place of any of the same name
// (names ignore case on Windows), as the block CreateProcess takes.
std::string environmentBlock(const std::vector<std::string>& added);
