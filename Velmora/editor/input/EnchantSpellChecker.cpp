// The system's spell checker: an Enchant 2 broker and one of its
// dictionaries (Hunspell's, as the set-up script installs them).
#include "Velmora/editor/input/SpellChecking.h"

#include <enchant.h>

namespace velmora {

namespace {

class EnchantSpellChecker final : public SpellChecker {
public:
  EnchantSpellChecker(EnchantBroker* broker, EnchantDict* dictionary) : broker_(broker), dictionary_(dictionary) {}
  ~EnchantSpellChecker() override {
    enchant_broker_free_dict(broker_, dictionary_);
    enchant_broker_free(broker_);
  }
  EnchantSpellChecker(const EnchantSpellChecker&) = delete;
  EnchantSpellChecker& operator=(const EnchantSpellChecker&) = delete;

  bool knows(QStringView word) const override {
    const QByteArray utf8 = word.toUtf8();
    // Negative is Enchant's error: an unreadable word is not underlined.
    return enchant_dict_check(dictionary_, utf8.constData(), utf8.size()) <= 0;
  }

private:
  EnchantBroker* broker_;
  EnchantDict* dictionary_;
};

} // namespace

std::unique_ptr<SpellChecker> systemSpellChecker(const QString& language) {
  EnchantBroker* broker = enchant_broker_init();
  if (!broker) return nullptr;
  for (const QString& tag : {language, QStringLiteral("en_US")}) {
    if (tag.isEmpty()) continue;
    const QByteArray name = tag.toUtf8();
    if (enchant_broker_dict_exists(broker, name.constData()) != 1) continue;
    if (EnchantDict* dictionary = enchant_broker_request_dict(broker, name.constData()))
      return std::make_unique<EnchantSpellChecker>(broker, dictionary);
  }
  enchant_broker_free(broker);
  return nullptr;
}

} // namespace velmora
