// Enchant, loaded at the first call: the spell checker is made on a worker
// after the first paint (see core/foundation/LoadedOnFirstCall.h).
#include "core/foundation/LoadedOnFirstCall.h"

#include <enchant.h>

namespace {

constexpr const char* kEnchantLibrary = "libenchant-2.so.2";

} // namespace

// The name is written once and used twice, as the function whose type is wanted and as the symbol
// to look up, so the two cannot drift apart. The static local is set on a wrapper's first call,
// which C++ makes once even with several threads, and later calls reuse it.
#define VELMORA_ENCHANT(name) static const auto real = velmora::loadedOnFirstCall<&name>(kEnchantLibrary, #name)

extern "C" {

EnchantBroker* enchant_broker_init(void) {
  VELMORA_ENCHANT(enchant_broker_init);
  return real();
}

void enchant_broker_free(EnchantBroker* broker) {
  VELMORA_ENCHANT(enchant_broker_free);
  real(broker);
}

EnchantDict* enchant_broker_request_dict(EnchantBroker* broker, const char* const tag) {
  VELMORA_ENCHANT(enchant_broker_request_dict);
  return real(broker, tag);
}

void enchant_broker_free_dict(EnchantBroker* broker, EnchantDict* dictionary) {
  VELMORA_ENCHANT(enchant_broker_free_dict);
  real(broker, dictionary);
}

int enchant_broker_dict_exists(EnchantBroker* broker, const char* const tag) {
  VELMORA_ENCHANT(enchant_broker_dict_exists);
  return real(broker, tag);
}

// The result is handed back unchanged, since the spell checker reads its sign: zero for a known
// word, negative for an error.
int enchant_dict_check(EnchantDict* dictionary, const char* const word, ssize_t length) {
  VELMORA_ENCHANT(enchant_dict_check);
  return real(dictionary, word, length);
}

} // extern "C"

#undef VELMORA_ENCHANT
