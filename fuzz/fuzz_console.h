// The fuzz targets' stand-in for the console: the prompts' answers come from a list, output is
// formatted and dropped (or kept in a transcript), and every way the run ends jumps back to the
// target instead of exiting.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <string>
#include <vector>

// Where endRun and failRun jump to, with the status the run would have ended with.
extern std::jmp_buf* runEndJump;
extern int runEndStatus;

// The tokens and keys that the next run reads, in order; after the last one input has ended.
void setAnswers(const char* const* answers, size_t count);

// When set, the text of every print and of failRun's message is added to it, one entry per call.
extern std::vector<std::string>* consoleTranscript;
