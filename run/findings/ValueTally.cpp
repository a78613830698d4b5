/*
 * Tallies failing values and criticism codes per line under a memory share, and turns each line
 * into a report on request. Plan sets the share and must come before counting, since a share of
 * zero drops the first value. BeginPass selects which set of criticisms is counted and reported.
 * Counting and sampling are separate calls on the same line, and a line that never counted
 * anything yields no report.
 */
#include "run/findings/ValueTally.h"

#include <algorithm>
#include <charconv>
#include <iterator>

namespace kvr {

namespace {

// What one distinct value costs in its line's share: the map's node with
// its string, the bucket and the allocator's overhead, and the value's own
// bytes when they do not fit in the string.
constexpr size_t kEntryBytes = 96;
constexpr size_t kShortText = 15;

// A 10-byte value is charged 96 bytes, a 40-byte one 96 + 40 + 17 = 153.
size_t EntryBytes(std::string_view value) {
  return kEntryBytes + (value.size() > kShortText ? value.size() + 17 : 0);
}

// An int32_t takes at most 11 characters, sign included, so the buffer always suffices and the
// conversion's error code needs no check.
void AppendNumber(std::string& out, int32_t value) {
  char digits[16];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

}  // namespace

void AppendCriticismCodes(std::string& out, int32_t tipo, int32_t classe, int32_t cobertura,
                          std::string_view equals, std::string_view between) {
  constexpr const char* kNames[] = {"tipo", "classe", "cobertura"};
  const int32_t codes[] = {tipo, classe, cobertura};
  for (size_t i = 0; i < std::size(codes); ++i) {
    if (i > 0) out += between;
    (out += kNames[i]) += equals;
    AppendNumber(out, codes[i]);
  }
}

TValueTally::TValueTally() { claims_.counted_ = false; }

// The max avoids dividing by zero. With 200 lines the share is 335544 bytes, room for 3495 short
// values.
void TValueTally::Plan(size_t lineCount) { share_ = kBudgetBytes / std::max<size_t>(lineCount, 1); }

// Only moves the pointer and clears nothing, so a later pass over the same kind of file adds to
// the earlier counts.
void TValueTally::BeginPass(bool risks) { criticisms_ = risks ? &riskCriticisms_ : &claimCriticisms_; }

// Creates the line on first use. The reference stays valid as further rules are added, because the
// map does not move its elements.
TValueTally::TLine& TValueTally::RuleLine(const void* rule) { return rules_[rule]; }

// The number must be 1 to 18; unlike CriticismReport, this does not check it.
TValueTally::TLine& TValueTally::CriticismLine(int number) {
  return (*criticisms_)[static_cast<size_t>(number - 1)];
}

void TValueTally::CountValue(TLine& line, std::string_view value) const {
  Count(line, line.values_, value, EntryBytes(value));
}

void TValueTally::CountCodes(TLine& line, int32_t tipo, int32_t classe, int32_t cobertura) const {
  Count(line, line.codes_, TLine::TCodes{tipo, classe, cobertura}, kEntryBytes);
}

template <typename Counts, typename Key>
void TValueTally::Count(TLine& line, Counts& counts, const Key& key, size_t entryBytes) const {
  // Set before the early return, so a line that gave up counting is still reported, with its
  // samples.
  line.seen_ = true;
  if (line.tooManyValues_) return;
  // A known key costs nothing more; only a new one is charged, and the line gives up once the
  // charge exceeds the share.
  if (const auto known = counts.find(key); known != counts.end()) {
    ++known->second;
    return;
  }
  line.bytes_ += entryBytes;
  if (line.bytes_ > share_) {
    line.tooManyValues_ = true;
    Counts().swap(counts);  // gives the memory back
    return;
  }
  counts.emplace(key, 1);
}

void TValueTally::Sample(TLine& line, const TFinding& finding) {
  if (!line.WantsSample()) return;
  line.samples_.push_back({finding.registro, std::string(finding.apolice), std::string(finding.endosso),
                           std::string(finding.item), std::string(finding.valor), std::string(finding.mensagem)});
}

// Looks up with find, since indexing would add an empty line for a rule that had no findings.
std::optional<TDrillDownReport> TValueTally::RuleReport(const void* rule) const {
  const auto found = rules_.find(rule);
  return found == rules_.end() ? std::nullopt : Report(found->second);
}

std::optional<TDrillDownReport> TValueTally::CriticismReport(int number) const {
  if (number < 1 || number > kCriticisms) return std::nullopt;
  return Report((*criticisms_)[static_cast<size_t>(number - 1)]);
}

std::optional<TDrillDownReport> TValueTally::Report(const TLine& line) {
  if (!line.seen_) return std::nullopt;
  TDrillDownReport report;
  report.counted = line.counted_;
  report.tooManyValues = line.tooManyValues_;
  report.samples = line.samples_;
  // Every value as the report shows it (a criticism's codes as text), then
  // the most frequent, equal counts by the shown value's bytes.
  struct TShown {
    std::string_view text;
    int64_t count;
  };
  std::vector<std::string> codeTexts;
  // Without this, growth would move the strings and leave the views in `all` dangling.
  codeTexts.reserve(line.codes_.size());  // the views below stay valid
  std::vector<TShown> all;
  all.reserve(line.values_.size() + line.codes_.size());
  for (const auto& [value, count] : line.values_) all.push_back({value, count});
  for (const auto& [codes, count] : line.codes_) {
    AppendCriticismCodes(codeTexts.emplace_back(), codes[0], codes[1], codes[2]);
    all.push_back({codeTexts.back(), count});
  }
  const size_t top = std::min(all.size(), TDrillDownReport::kTopValues);
  // Orders only the part that is shown: counts A 5, B 7, C 5 come out as B, A, C. The tie rule
  // makes the result independent of the maps' iteration order.
  std::partial_sort(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(top), all.end(),
                    [](const TShown& a, const TShown& b) { return a.count != b.count ? a.count > b.count : a.text < b.text; });
  for (size_t i = 0; i < top; ++i) report.topValues.push_back({std::string(all[i].text), all[i].count});
  return report;
}

}  // namespace kvr
