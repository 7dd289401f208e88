// A function or datum of a library opened with dlopen, taken by its exported name.
#pragma once

#include <dlfcn.h>

template <typename Pointer>
bool bindSymbol(void* library, const char* symbol, Pointer& pointer) {
  pointer = reinterpret_cast<Pointer>(dlsym(library, symbol));
  return pointer != nullptr;
}
