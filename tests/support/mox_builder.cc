/*
 * Turns a description of a database, held in plain structs, into the bytes of its file, and moves
 * that description on as an import would. MoxFile::bytes writes the company headers, then the
 * session labels and their figures, then goes through the companies again for their quotes.
 * MoxFile::appendSession decides whether the window is full and passes that on to the companies,
 * so that their positions and spans keep in step with the session list. Counts, lengths and spans
 * are written as the structs hold them, which lets a test describe an inconsistent file.
 */
#include "mox_builder.h"

#include <cstdio>
#include <cstring>

std::string int16Bytes(int16_t value) {
  // Going through the unsigned type makes the shift well defined for negatives: 300 gives 2C 01
  // and -2 gives FE FF.
  auto bits = static_cast<uint16_t>(value);
  return {static_cast<char>(bits & 0xff), static_cast<char>(bits >> 8)};
}

namespace {

std::string bits32Bytes(uint32_t bits) {
  std::string out;
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((bits >> shift) & 0xff);
  return out;
}

std::string fixed10(const std::string& text, char pad) {
  std::string out = text.substr(0, 10);
  out.resize(10, pad);
  return out;
}

}  // namespace

// Positions count from 1. In a full window of 300, a company at 5 with span 296 moves to 4 with
// span 297, still ending at 300. One at 1 swaps its oldest quote for the new one and keeps both
// numbers, so it must have a quote to lose.
void MoxCompany::appendSession(const MoxQuote& quote, bool full) {
  if (full && firstSession == 1) {
    quotes.erase(quotes.begin());
  } else {
    if (full) --firstSession;
    ++sessionSpan;
  }
  quotes.push_back(quote);
}

// The last session held stays the same: first 1 with span 300 becomes 3 with 298 after dropping
// two. `count` must not exceed the number of quotes.
void MoxCompany::dropOldest(int count) {
  quotes.erase(quotes.begin(), quotes.begin() + count);
  firstSession = static_cast<int16_t>(firstSession + count);
  sessionSpan = static_cast<int16_t>(sessionSpan - count);
}

void MoxFile::appendSession(const MoxSession& session, const std::vector<MoxQuote>& quotes) {
  // Taken before the erase below, since the companies need to know how the window stood before the
  // import.
  const bool full = sessions.size() == MOX_WINDOW;
  if (full) {
    sessions.erase(sessions.begin());
    ++droppedCount;
  }
  sessions.push_back(session);
  for (size_t c = 0; c < companies.size(); ++c)
    companies[c].appendSession(c < quotes.size() ? quotes[c] : MoxQuote{}, full);
}

std::string floatBytes(float value) {
  uint32_t bits;
  // Copying the bytes keeps the exact bit pattern and avoids reading a float through a pointer of
  // another type.
  std::memcpy(&bits, &value, sizeof bits);
  return bits32Bytes(bits);
}

float fromBits(uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

bool saveBytes(const std::string& path, const std::string& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // The file is closed even after a short write, and the result of closing counts because buffered
  // bytes may only be written then.
  return std::fclose(file) == 0 && ok;
}

std::string padCode(const std::string& code) {
  return fixed10(code, ' ');
}

std::string MoxFile::bytes() const {
  std::string out;
  // An override changes the number alone: 5 over two companies announces five, and two still
  // follow.
  out += int16Bytes(static_cast<int16_t>(
      companyCountOverride >= 0 ? companyCountOverride : static_cast<int>(companies.size())));
  for (const MoxCompany& company : companies) {
    // Each company header takes 60 bytes: three 2-byte numbers, two length bytes, two 10-byte
    // texts and eight 4-byte figures.
    out += int16Bytes(company.firstSession);
    out += int16Bytes(company.sessionSpan);
    out += int16Bytes(company.number);
    out += static_cast<char>(company.codeLength);
    out += padCode(company.code);
    out += static_cast<char>(company.nameLength);
    out += padCode(company.name);
    for (uint32_t figure : company.extraFigures) out += bits32Bytes(figure);
  }
  out += int16Bytes(droppedCount);
  out += int16Bytes(static_cast<int16_t>(
      sessionCountOverride >= 0 ? sessionCountOverride : static_cast<int>(sessions.size())));
  for (const MoxSession& session : sessions) {
    // The length is not cut along with the text: a 12-character label writes 12 before its first
    // 10 characters.
    int length =
        session.labelLength >= 0 ? session.labelLength : static_cast<int>(session.label.size());
    out += static_cast<char>(length);
    out += fixed10(session.label, '\0');
  }
  for (const MoxSession& session : sessions) out += floatBytes(session.wig);
  for (const MoxCompany& company : companies) {
    std::vector<MoxQuote> quotes = company.quotes;
    // The span, not the number of quotes, sets how much is written: surplus quotes are left out,
    // missing ones become zeros, and a negative span writes none.
    quotes.resize(static_cast<size_t>(company.sessionSpan > 0 ? company.sessionSpan : 0));
    // Values are stored by column, all prices first and then the notes, so a session's 10 bytes do
    // not lie together.
    for (const MoxQuote& quote : quotes) out += floatBytes(quote.price);
    for (const MoxQuote& quote : quotes) out += static_cast<char>(quote.note);
    for (const MoxQuote& quote : quotes) out += static_cast<char>(quote.noteNumber);
    for (const MoxQuote& quote : quotes) out += floatBytes(quote.second);
  }
  return out;
}

MoxFile sampleDatabase(int companies, int sessions, int16_t droppedCount) {
  MoxFile file;
  file.droppedCount = droppedCount;
  for (int s = 0; s < sessions; ++s) {
    char label[16];
    // Months have 28 days here, so a year is 336 sessions: s = 28 gives 01-02-2000 and s = 336
    // gives 01-01-2001.
    std::snprintf(label, sizeof label, "%02d-%02d-%04d", s % 28 + 1, s / 28 % 12 + 1,
                  2000 + s / 336);
    file.sessions.push_back({label, 15000.0f + static_cast<float>(s) * 2.5f});
  }
  for (int c = 0; c < companies; ++c) {
    MoxCompany company;
    char code[16];
    std::snprintf(code, sizeof code, "C%02d", c + 1);
    company.code = code;
    company.name = std::string("Spolka ") + code;
    company.number = static_cast<int16_t>(101 + c);
    company.firstSession = 1;
    company.sessionSpan = static_cast<int16_t>(sessions);
    // The second company's third session (c = 1, s = 2) gets price 11.25, note 3, note number 7
    // and second value 2002. Steps of 0.125 are exact in binary.
    for (int s = 0; s < sessions; ++s)
      company.quotes.push_back({10.0f + static_cast<float>(c) + static_cast<float>(s) * 0.125f,
                                static_cast<uint8_t>((s + c) % 7),
                                static_cast<uint8_t>((s * 3 + c) % 100),
                                static_cast<float>(1000 * (c + 1) + s)});
    file.companies.push_back(company);
  }
  return file;
}
