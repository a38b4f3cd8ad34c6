// Throughput of the SQL layer on a corpus of analytic queries.
//
//   sql_bench [source-dir]
//
// Texts: every bench/corpus/*.sql file, read in the generic dialect, and
// every sql/tests/corpus/<dialect>.sql file, read in its own dialect. Each
// measurement repeats its work for a fixed time and reports the best round,
// in MB/s of SQL text on one core.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kivsql/dialect.h"
#include "kivsql/tokenizer.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Text {
  std::string name;
  const kivsql::Dialect* dialect;
  std::string sql;
};

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

std::vector<Text> load_corpus(const std::filesystem::path& root) {
  std::vector<Text> texts;
  std::vector<std::filesystem::path> paths;
  for (const char* dir : {"bench/corpus", "sql/tests/corpus"}) {
    if (!std::filesystem::is_directory(root / dir)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(root / dir))
      if (entry.path().extension() == ".sql") paths.push_back(entry.path());
  }
  std::sort(paths.begin(), paths.end());
  for (const auto& path : paths) {
    bool per_dialect = path.parent_path().filename() == "corpus" &&
                       path.parent_path().parent_path().filename() == "tests";
    const kivsql::Dialect* dialect =
        per_dialect ? kivsql::dialect_by_name(path.stem().string()) : &kivsql::dialect_by_id(kivsql::DialectId::Generic);
    if (dialect == nullptr) continue;
    std::string label = (per_dialect ? "sql/tests/corpus/" : "bench/corpus/") + path.filename().string();
    texts.push_back({label, dialect, read_file(path)});
  }
  return texts;
}

// Runs `round` (which processes `bytes` bytes) repeatedly for about
// `seconds` and returns the best round's throughput in MB/s.
template <class F>
double best_mb_per_s(std::size_t bytes, F&& round, double seconds = 0.5) {
  double best = 0;
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  do {
    const auto start = Clock::now();
    round();
    const std::chrono::duration<double> elapsed = Clock::now() - start;
    best = std::max(best, static_cast<double>(bytes) / 1e6 / elapsed.count());
  } while (Clock::now() < deadline);
  return best;
}

// Tokenizes every text `repeat` times per round so that short texts are
// measured over a meaningful stretch.
void bench_tokenize(const std::vector<Text>& texts) {
  std::printf("tokenize (best round, MB/s)\n");
  std::size_t total_bytes = 0;
  std::size_t total_tokens = 0;
  for (const Text& text : texts) {
    auto tokens = kivsql::tokenize(text.sql, *text.dialect);
    if (!tokens) {
      std::printf("  %-36s tokenize error: %s\n", text.name.c_str(), tokens.error().message.c_str());
      continue;
    }
    const int repeat = std::max<int>(1, static_cast<int>(1'000'000 / (text.sql.size() + 1)));
    double mb_s = best_mb_per_s(text.sql.size() * static_cast<std::size_t>(repeat), [&] {
      for (int i = 0; i < repeat; ++i) {
        auto result = kivsql::tokenize(text.sql, *text.dialect);
        if (!result || result->empty()) std::abort();
      }
    }, 0.2);
    std::printf("  %-36s %-10s %8zu bytes %7zu tokens %9.1f MB/s\n", text.name.c_str(),
                std::string(text.dialect->name).c_str(), text.sql.size(), tokens->size(), mb_s);
    total_bytes += text.sql.size();
    total_tokens += tokens->size();
  }

  // One large generic text: every bench corpus file, repeated to ~4 MB.
  std::string big;
  for (const Text& text : texts)
    if (text.name.starts_with("bench/")) big += text.sql + "\n";
  if (big.empty()) return;
  const std::size_t unit = big.size();
  while (big.size() < 4'000'000) big.append(big, 0, unit);
  const auto& generic = kivsql::dialect_by_id(kivsql::DialectId::Generic);
  double mb_s = best_mb_per_s(big.size(), [&] {
    auto result = kivsql::tokenize(big, generic);
    if (!result) std::abort();
  }, 1.0);
  std::printf("  %-36s %-10s %8zu bytes %9.1f MB/s\n", "bench corpus x N (one text)", "generic",
              big.size(), mb_s);
  std::printf("  corpus: %zu texts, %zu bytes, %zu tokens\n", texts.size(), total_bytes, total_tokens);
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path root = argc > 1 ? argv[1] : KIV_SOURCE_DIR;
  const std::vector<Text> texts = load_corpus(root);
  if (texts.empty()) {
    std::fprintf(stderr, "no corpus under %s\n", root.c_str());
    return 1;
  }
  bench_tokenize(texts);
  return 0;
}
