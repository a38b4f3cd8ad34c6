// A main for the fuzz targets without libFuzzer: runs the target once on
// every file named, or found in a directory named, on the command line, so
// that a sanitizer build made with any compiler replays the seeds and the
// saved crash inputs. Arguments starting with '-' (libFuzzer's flags) are
// ignored, so both builds take the same command line.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::vector<std::filesystem::path> inputs_of(const std::filesystem::path& path) {
  std::vector<std::filesystem::path> files;
  if (std::filesystem::is_directory(path)) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
      if (entry.is_regular_file()) files.push_back(entry.path());
  } else {
    files.push_back(path);
  }
  return files;
}

bool run_one(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "replay: cannot read %s\n", file.c_str());
    return false;
  }
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t runs = 0;
  bool ok = true;
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '-') continue;
    std::error_code missing;
    if (!std::filesystem::exists(argv[i], missing)) {
      std::fprintf(stderr, "replay: no such input %s\n", argv[i]);
      ok = false;
      continue;
    }
    for (const auto& file : inputs_of(argv[i])) {
      ok = run_one(file) && ok;
      ++runs;
    }
  }
  std::fprintf(stderr, "Done %zu runs\n", runs);  // where libFuzzer reports too
  return ok ? 0 : 1;
}
