#pragma once
// A shared library the program calls rarely (archives, signatures, digests)
// is loaded at its first call instead of at start: every library the program
// links is mapped and relocated before main(), and these few cost the start
// of every run more than their first use costs once.
//
// A file of forwarding definitions names each function the program calls,
// with the library's own declaration; the program links them instead of the
// library:
//
//   extern "C" int zip_fclose(zip_file_t* file) {
//     static const auto real = loadedOnFirstCall<&zip_fclose>("libzip.so.4", "zip_fclose");
//     return real(file);
//   }
//
// A library that is not installed ends the program with its name: the
// package depends on it, so only a broken installation gets there.

namespace velmora {

void* loadedSymbol(const char* library, const char* name);

template <auto function>
auto loadedOnFirstCall(const char* library, const char* name) {
  return reinterpret_cast<decltype(function)>(loadedSymbol(library, name));
}

} // namespace velmora
