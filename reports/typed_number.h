// Typed answers, and the digits of a holding's count: what atol makes of them, kept as the low
// 16 bits.
#pragma once

#include <cstdint>

int16_t typedNumber(const char* text);
