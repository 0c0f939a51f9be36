#include "Velmora/store/PreferenceChanges.h"
#include "Velmora/store/Preferences.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace velmora {
namespace {

// One change as a test writes it; no value is a removal.
struct Step {
  const char* key;
  std::optional<int> value;
};

// "key=value" lines, in key order.
std::vector<std::string> contentsOf(const QString& path) {
  const QSettings file(path, QSettings::IniFormat);
  std::vector<std::string> contents;
  for (const QString& key : file.allKeys()) contents.push_back((key + u'=' + file.value(key).toString()).toStdString());
  return contents;
}

void writeStartingFile(const QString& path) {
  QSettings file(path, QSettings::IniFormat);
  file.setValue(QStringLiteral("a"), 0);
  file.setValue(QStringLiteral("a/x"), 0);
  file.setValue(QStringLiteral("b"), 0);
}

// Dropping the changes a later one undoes must leave the file as every change
// made through QSettings, in turn, would: the sequences mix a key with the
// keys under it, which a removal takes along.
TEST(PreferenceChanges, WrittenLeaveTheFileAsEveryChangeInTurnWould) {
  const std::vector<std::vector<Step>> sequences{
      {{"a", 1}, {"a", 2}},
      {{"a", 1}, {"a", std::nullopt}},
      {{"a", std::nullopt}, {"a", 1}},
      {{"a", std::nullopt}, {"a/x", 5}, {"a", std::nullopt}},
      {{"a/x", 5}, {"a", std::nullopt}, {"a/x", 6}},
      {{"b", 1}, {"a", std::nullopt}, {"b", 2}, {"a", 3}, {"b", std::nullopt}, {"c", 4}},
  };
  for (const std::vector<Step>& steps : sequences) {
    QTemporaryDir folder;
    const QString everyChange = folder.filePath(QStringLiteral("every.conf"));
    const QString written = folder.filePath(QStringLiteral("written.conf"));
    writeStartingFile(everyChange);
    writeStartingFile(written);

    PreferenceChanges changes;
    std::set<QString> keys;
    {
      QSettings file(everyChange, QSettings::IniFormat);
      for (const Step& step : steps) {
        const QString key = QString::fromLatin1(step.key);
        keys.insert(key);
        if (step.value) {
          file.setValue(key, *step.value);
          changes.set(key, *step.value);
        } else {
          file.remove(key);
          changes.remove(key);
        }
      }
    }
    ASSERT_TRUE(Preferences::fileWriter(written)(changes));

    const std::string sequence = std::to_string(&steps - sequences.data());
    EXPECT_EQ(contentsOf(written), contentsOf(everyChange)) << "sequence " << sequence;
    EXPECT_LE(changes.inOrder().size(), 2 * keys.size()) << "sequence " << sequence;
  }
}

} // namespace
} // namespace velmora
