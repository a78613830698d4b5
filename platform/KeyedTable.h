#pragma once
// A memory table with named keys: the rows of the rule catalogue live in
// three of them. Rows are appended and never removed until Clear(); every key
// keeps an order of all rows, and one key is current for walking and lookups.
//
// Contract:
// - Order of a key: its columns compared one after another; a null sorts
//   before every value, numbers by value, texts by the locale's
//   case-sensitive collation (FormatSettings().Compare). Rows with equal keys
//   keep the order in which they were appended.
// - Locate(values) finds the first row, in the current key's order, whose key
//   equals the values exactly (numbers by value, texts byte for byte after
//   cutting the search text to the column's width) and makes it current; when
//   there is none the current row stays where it was. The collation is a
//   strict total order consistent with byte equality, so exact byte equality
//   is equality under the collation; that lets lookups go through a hash of
//   the key instead of collation calls.
// - Key columns of a row must not change after Append; other columns (the
//   error counters) may be edited in place through Current() or the reference
//   Append returns. References to rows stay valid until Clear().
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kvr {

// One column value of a key: null, an integer or a text.
struct TKeyPart {
  enum class Kind : uint8_t { Null, Number, Text };
  Kind kind = Kind::Null;
  int64_t number = 0;
  std::string_view text;

  static TKeyPart Null() { return {}; }
  static TKeyPart Number(int64_t v) { return {Kind::Number, v, {}}; }
  static TKeyPart Text(std::string_view v) { return {Kind::Text, 0, v}; }
};

// Three-way comparison of two key parts by the order above.
int CompareKeyParts(const TKeyPart& a, const TKeyPart& b);
// Appends a byte encoding of the part (after cutting a text to width when
// width > 0) such that two parts encode alike exactly when they are equal.
void AppendKeyEncoding(std::string& out, const TKeyPart& part, int width);

template <class Row>
class TKeyedTable {
 public:
  struct Column {
    std::function<TKeyPart(const Row&)> get;
    int width = 0;  // text columns: the stored width that search texts are cut to
  };

  // Removes every row and key definition.
  void Clear() {
    rows_.clear();
    keys_.clear();
    current_ = 0;
    row_ = kNone;
    position_ = kNone;
  }

  void AddKey(std::string name, std::vector<Column> columns) {
    keys_.push_back({std::move(name), std::move(columns), {}, {}});
  }

  void SetCurrentKey(std::string_view name) {
    for (size_t k = 0; k < keys_.size(); ++k)
      if (keys_[k].name == name) current_ = k;
    position_ = kNone;
  }

  // Appends the row to every key's order and makes it current.
  Row& Append(Row row) {
    rows_.push_back(std::move(row));
    const size_t id = rows_.size() - 1;
    for (Key& key : keys_) Insert(key, id);
    row_ = id;
    position_ = kNone;
    return rows_.back();
  }

  size_t Count() const { return rows_.size(); }

  void First() {
    position_ = 0;
    row_ = Order().empty() ? kNone : Order()[0];
  }
  // Moves to the next row in the current key's order; past the last one
  // Eof() becomes true.
  void Next() {
    if (Eof()) return;
    if (position_ == kNone) position_ = PositionOf(row_);
    ++position_;
    row_ = position_ < Order().size() ? Order()[position_] : kNone;
  }
  bool Eof() const { return row_ == kNone; }
  Row& Current() { return rows_[row_]; }

  bool Locate(std::initializer_list<TKeyPart> values) {
    const Key& key = keys_[current_];
    search_.clear();
    size_t c = 0;
    for (const TKeyPart& v : values) AppendKeyEncoding(search_, v, key.columns[c++].width);
    const auto found = key.firstByValue.find(search_);
    if (found == key.firstByValue.end()) return false;
    row_ = found->second;
    position_ = kNone;
    return true;
  }

 private:
  static constexpr size_t kNone = static_cast<size_t>(-1);

  struct Key {
    std::string name;
    std::vector<Column> columns;
    std::vector<size_t> order;                          // row ids in key order
    std::unordered_map<std::string, size_t> firstByValue;  // encoding -> first row id
  };

  const std::vector<size_t>& Order() const { return keys_[current_].order; }

  int CompareRows(const Key& key, size_t a, size_t b) const {
    for (const Column& column : key.columns) {
      const int c = CompareKeyParts(column.get(rows_[a]), column.get(rows_[b]));
      if (c != 0) return c;
    }
    return 0;
  }

  void Insert(Key& key, size_t id) {
    size_t lo = 0, hi = key.order.size();  // upper bound: equal keys keep append order
    while (lo < hi) {
      const size_t mid = (lo + hi) / 2;
      if (CompareRows(key, id, key.order[mid]) < 0)
        hi = mid;
      else
        lo = mid + 1;
    }
    key.order.insert(key.order.begin() + static_cast<std::ptrdiff_t>(lo), id);
    std::string encoding;
    for (const Column& column : key.columns) AppendKeyEncoding(encoding, column.get(rows_[id]), 0);
    key.firstByValue.emplace(std::move(encoding), id);
  }

  size_t PositionOf(size_t id) const {
    const std::vector<size_t>& order = Order();
    for (size_t p = 0; p < order.size(); ++p)
      if (order[p] == id) return p;
    return order.size();
  }

  std::deque<Row> rows_;
  std::vector<Key> keys_;
  size_t current_ = 0;
  size_t row_ = kNone;       // current row id, kNone at the end or when empty
  size_t position_ = kNone;  // its position in the current order; kNone when unknown
  std::string search_;       // reused encoding buffer of Locate
};

}  // namespace kvr
