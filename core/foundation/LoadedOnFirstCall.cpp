#include "core/foundation/LoadedOnFirstCall.h"

#include <QtGlobal>

#include <dlfcn.h>

namespace velmora {

void* loadedSymbol(const char* library, const char* name) {
  // Loading a library already loaded only counts it again, and the handle is
  // never closed: the forwarding definition keeps the function for the
  // process's life.
  void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
  if (!handle) qFatal("Velmora: %s could not be loaded: %s", library, dlerror());
  // The library's own definition: a handle's look-up starts in the library,
  // never in the program that forwards to it.
  void* symbol = dlsym(handle, name);
  if (!symbol) qFatal("Velmora: %s has no %s", library, name);
  return symbol;
}

} // namespace velmora
