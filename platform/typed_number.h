// Typed answers: what atol makes of them, kept as the low 16 bits.
#pragma once

#include <cstdint>

int16_t typedNumber(const char* text);
// The next typed token, converted.
int16_t readTypedNumber();
