#include "run/findings/ValueTally.h"

#include <algorithm>
#include <vector>

namespace kvr {

namespace {

// What one distinct value costs in its line's share: the map's node with
// its string, the bucket and the allocator's overhead, and the value's own
// bytes when they do not fit in the string.
constexpr size_t kEntryBytes = 96;
constexpr size_t kShortText = 15;

size_t EntryBytes(std::string_view value) {
  return kEntryBytes + (value.size() > kShortText ? value.size() + 17 : 0);
}

// Field checks are keyed by their field, the rest by their check's name.
void MakeKey(std::string& key, std::string_view tabela, char kind, std::string_view what) {
  key.assign(tabela);
  key += '\n';
  key += kind;
  key += what;
}

constexpr std::string_view kClaimCheck = "sem_apolice";

}  // namespace

void TValueTally::Plan(size_t lineCount) { share_ = kBudgetBytes / std::max<size_t>(lineCount, 1); }

void TValueTally::Found(const TFinding& finding) {
  // The claims without policy are one line, whatever table they are read under.
  const bool fieldCheck = !finding.campo.empty(), claim = finding.verificacao == kClaimCheck;
  MakeKey(key_, claim ? std::string_view() : finding.tabela, fieldCheck ? 'C' : 'V',
          fieldCheck ? finding.campo : finding.verificacao);
  auto found = lines_.find(key_);
  if (found == lines_.end()) {
    found = lines_.emplace(key_, TLine{}).first;
    found->second.counted = !claim;
  }
  TLine& line = found->second;
  if (line.samples.size() < TDrillDownReport::kSampleCount)
    line.samples.push_back({finding.registro, std::string(finding.apolice), std::string(finding.endosso),
                            std::string(finding.item), std::string(finding.valor),
                            std::string(finding.mensagem)});
  if (line.counted) Count(line, finding.valor);
  if (next_) next_->Found(finding);
}

void TValueTally::Count(TLine& line, std::string_view value) const {
  if (line.tooManyValues) return;
  if (const auto known = line.counts.find(value); known != line.counts.end()) {
    ++known->second;
    return;
  }
  line.bytes += EntryBytes(value);
  if (line.bytes > share_) {
    line.tooManyValues = true;
    TCounts().swap(line.counts);  // gives the memory back
    return;
  }
  line.counts.emplace(value, 1);
}

std::optional<TDrillDownReport> TValueTally::RuleLine(std::string_view tabela,
                                                      std::string_view campo) const {
  std::string key;
  MakeKey(key, tabela, 'C', campo);
  return Report(key);
}

std::optional<TDrillDownReport> TValueTally::Criticism(std::string_view tabela, int number) const {
  std::string key;
  MakeKey(key, tabela, 'V', "critica " + std::to_string(number));
  return Report(key);
}

std::optional<TDrillDownReport> TValueTally::ClaimsWithoutPolicy() const {
  std::string key;
  MakeKey(key, {}, 'V', kClaimCheck);
  return Report(key);
}

std::optional<TDrillDownReport> TValueTally::Report(const std::string& key) const {
  const auto found = lines_.find(key);
  if (found == lines_.end()) return std::nullopt;
  const TLine& line = found->second;
  TDrillDownReport report;
  report.counted = line.counted;
  report.tooManyValues = line.tooManyValues;
  report.samples = line.samples;
  using TEntry = const TCounts::value_type*;
  std::vector<TEntry> all;
  all.reserve(line.counts.size());
  for (const auto& entry : line.counts) all.push_back(&entry);
  const size_t top = std::min(all.size(), TDrillDownReport::kTopValues);
  std::partial_sort(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(top), all.end(),
                    [](TEntry a, TEntry b) {
                      return a->second != b->second ? a->second > b->second : a->first < b->first;
                    });
  for (size_t i = 0; i < top; ++i) report.topValues.push_back({all[i]->first, all[i]->second});
  return report;
}

}  // namespace kvr
