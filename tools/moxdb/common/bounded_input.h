// Files named on the command line, read whole within a bound, so that no input can make moxdb
// hold more than it should.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Enough for any database with a long tail and for the text of the largest one.
constexpr size_t INPUT_LIMIT = 16u << 20;
// Reads the whole file, refusing more than `limit` bytes; false with `problem` set (in Polish).
// Through the platform's readWholeFile, which holds the bound; a file already open (an import's
// source, read from the descriptor it was checked on) goes through readRestOfFile.
bool readInputFile(const std::string& path, size_t limit, std::vector<uint8_t>& bytes,
                   std::string& problem);

// Reads the rest of the file open on `fd` into `buffer`, after the `size` bytes already there,
// `size` then counting all; `buffer` holds `limit` + 1 bytes, so that a larger file is told
// apart. False with `problem` set (in Polish) on a read error or more than `limit` bytes.
bool readRestOfFile(int fd, const std::string& path, size_t limit, uint8_t* buffer, size_t& size,
                    std::string& problem);

// Opens a file named on the command line for reading, following links; -1 with `problem` set
// (in Polish, saying why) when it is missing, is no regular file or a link leads nowhere.
int openNamedInput(const std::string& path, std::string& problem);
