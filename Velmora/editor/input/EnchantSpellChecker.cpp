// The system's spell checker: an Enchant 2 broker and one of its
// dictionaries (Hunspell's, as the set-up script installs them).
#include "Velmora/editor/input/SpellChecking.h"

#include "core/foundation/PrivateFiles.h"

#include <QStandardPaths>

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

// Enchant keeps a personal word list and an exclusion list per language in the
// user's configuration, made with the umask's mode when a dictionary is first
// asked for. The words a person adds are theirs alone, so the lists are made
// (or closed) before Enchant opens them.
QString personalWordListFolder() {
  const QString configured = qEnvironmentVariable("ENCHANT_CONFIG_DIR");
  if (!configured.isEmpty()) return configured;
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/enchant");
}

void preparePersonalWordLists(const QString& tag) {
  const QString folder = personalWordListFolder();
  for (const char* suffix : {".dic", ".exc"})
    [[maybe_unused]] const auto prepared = PrivateFiles::prepareFile(folder + u'/' + tag + QLatin1String(suffix));
}

} // namespace

std::unique_ptr<SpellChecker> systemSpellChecker(const QString& language) {
  EnchantBroker* broker = enchant_broker_init();
  if (!broker) return nullptr;
  for (const QString& tag : {language, QStringLiteral("en_US")}) {
    if (tag.isEmpty()) continue;
    const QByteArray name = tag.toUtf8();
    if (enchant_broker_dict_exists(broker, name.constData()) != 1) continue;
    preparePersonalWordLists(tag);
    if (EnchantDict* dictionary = enchant_broker_request_dict(broker, name.constData()))
      return std::make_unique<EnchantSpellChecker>(broker, dictionary);
  }
  enchant_broker_free(broker);
  return nullptr;
}

} // namespace velmora
