// Builds MOX.DAT bytes from a readable description, independently of the program's own format
// code, so that tests compare the program against a second reading of the layout.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The sessions a database keeps at the most; an import into a full window drops the oldest.
constexpr int MOX_WINDOW = 300;

// One company's values in one session.
struct MoxQuote {
  float price = 0;
  uint8_t note = 0;
  uint8_t noteNumber = 0;
  float second = 0;
};

struct MoxCompany {
  std::string code;  // padded with spaces (or cut) to 10 bytes; may hold any byte
  std::string name;  // the same
  int16_t number = 101;
  int16_t firstSession = 1;
  int16_t sessionSpan = 0;
  uint8_t codeLength = 10;  // the length bytes, which the program never reads
  uint8_t nameLength = 10;
  std::array<uint32_t, 8> extraFigures{};  // raw bits
  // One per stored session, oldest first; missing ones are written as zeros.
  std::vector<MoxQuote> quotes;

  // The window's move of an import: `quote` becomes the newest; in a full window (`full`) a
  // company holding the oldest session loses it, any other starts a session nearer the front.
  void appendSession(const MoxQuote& quote, bool full);
  // The window starts `count` sessions later: the oldest quotes go.
  void dropOldest(int count = 1);
};

struct MoxSession {
  std::string label;  // up to 10 characters, NUL-padded
  float wig = 0;
  int labelLength = -1;  // -1: the label's own length
};

struct MoxFile {
  std::vector<MoxCompany> companies;
  int16_t droppedCount = 0;
  std::vector<MoxSession> sessions;
  int companyCountOverride = -1;  // writes this count instead of companies.size()
  int sessionCountOverride = -1;

  std::string bytes() const;
  // An import of `session` with company c's quote `quotes[c]` (zeros past the end), as the
  // program saves it: a full window loses its oldest session.
  void appendSession(const MoxSession& session, const std::vector<MoxQuote>& quotes);
};

// Little-endian pieces, for tests that compare or patch bytes.
std::string int16Bytes(int16_t value);
std::string floatBytes(float value);
// The float whose bits are `bits`, for values no literal writes (NaN payloads, signalling NaNs).
float fromBits(uint32_t bits);
// Writes `bytes` as the whole file at `path`; false when any step fails.
bool saveBytes(const std::string& path, const std::string& bytes);
// Ten bytes of a code, space-padded.
std::string padCode(const std::string& code);

// A database of `companies` companies coded C01.., numbered 101.., each holding every one of
// `sessions` sessions with distinct deterministic values.
MoxFile sampleDatabase(int companies, int sessions, int16_t droppedCount = 0);
