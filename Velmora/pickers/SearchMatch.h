#pragma once
// The search hit record now lives with the store (back and forward entries
// carry the palette's hits); this name stays for the pickers' own includes.

#include "Velmora/store/SearchMatch.h"
