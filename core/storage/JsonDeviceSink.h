#pragma once
// A streaming JSON writer's bytes written to a device (a file being saved);
// the first failed write is kept with the device's reason and errno, and
// nothing is written after it.

#include "core/foundation/JsonWriter.h"

#include <QIODevice>
#include <QString>

#include <cerrno>
#include <optional>

namespace velmora {

class JsonDeviceSink final : public JsonSink {
public:
  explicit JsonDeviceSink(QIODevice& device) : device_(device) {}

  bool write(std::string_view bytes) override {
    if (failure_) return false;
    const auto count = static_cast<qint64>(bytes.size());
    if (device_.write(bytes.data(), count) == count) return true;
    failure_ = Failure{device_.errorString(), errno};
    return false;
  }

  struct Failure {
    QString reason;
    int code = 0;
  };
  const std::optional<Failure>& failure() const { return failure_; }

private:
  QIODevice& device_;
  std::optional<Failure> failure_;
};

} // namespace velmora
