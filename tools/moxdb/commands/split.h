// The pure part of moxdb split: the form of its words.
#pragma once

#include <string>
#include <vector>

// Whether CODE DATE RATIO have the forms split takes, before any file is read: DATE a session
// number or a day, RATIO a ratio that changes the prices. False with `problem` set (in Polish).
bool splitOperandsFit(const std::vector<std::string>& operands, std::string& problem);
