// Runs a fuzz target's entry point once on each file of its seeds, and once
// on no bytes at all, in place of libFuzzer: the ordinary build compiles
// every target with this driver, so a target that stops building, or that
// one of its seeds makes fail, fails the tests. The arguments are files or
// folders (read through, in name order); finding no file at all fails too,
// so a seed folder that went missing is noticed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::vector<std::filesystem::path> seedsIn(const std::filesystem::path& given) {
  std::vector<std::filesystem::path> found;
  if (std::filesystem::is_directory(given)) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(given))
      if (entry.is_regular_file()) found.push_back(entry.path());
  } else if (std::filesystem::is_regular_file(given)) {
    found.push_back(given);
  }
  std::sort(found.begin(), found.end());
  return found;
}

} // namespace

int main(int argc, char** argv) {
  std::vector<std::filesystem::path> seeds;
  for (int i = 1; i < argc; ++i) {
    const auto found = seedsIn(argv[i]);
    seeds.insert(seeds.end(), found.begin(), found.end());
  }
  if (seeds.empty()) {
    std::fprintf(stderr, "No seeds found.\n");
    return 1;
  }
  LLVMFuzzerTestOneInput(nullptr, 0);
  for (const auto& seed : seeds) {
    std::ifstream file(seed, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    std::printf("ran %s (%zu bytes)\n", seed.string().c_str(), bytes.size());
  }
  std::printf("%zu seeds ran.\n", seeds.size());
  return 0;
}
