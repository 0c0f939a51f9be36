// libFuzzer entry point for the task list's stored state: any bytes either
// decode to a state that encodes and decodes to itself, or to nothing.
#include "Velmora/tasks/TaskListSavedState.h"

#include "ReaderInvariants.h"

#include <cstddef>
#include <cstdint>

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArrayView stored(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const std::optional<TaskListSnapshot> state = decodeTaskListState(stored);
  if (!state) return 0;
  const std::optional<QByteArray> encoded = encodeTaskListState(*state);
  fuzzing::require(encoded.has_value());
  fuzzing::require(decodeTaskListState(*encoded) == state);
  return 0;
}
