// zanvel-calc's JSON, written one way: the objects of --json, their warnings and the steps of
// --trace. Values are appended to a text as they come; the keys of an object go in the order
// written (every object of the output writes them sorted); strings are UTF-8 as they are, with
// '"', '\' and the control characters escaped. tests/json_twin_test.cpp holds it to
// nlohmann-json's dump() byte for byte.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assert.h"

namespace zanvel::cli {

// `utf8` as a JSON string, quotes and all, appended to `out`.
void AppendJsonString(std::string& out, std::string_view utf8);

class JsonWriter {
 public:
  // Writes onto the end of `out`. `open`: the brackets already open there, outermost first,
  // each with members or elements already (a text continued behind a part written before).
  explicit JsonWriter(std::string& out, std::string_view open = {});

  JsonWriter& Object();
  JsonWriter& Array();
  // Ends the innermost object or array.
  JsonWriter& Close();
  // The next member of the innermost object; its value follows.
  JsonWriter& Key(std::string_view key);
  JsonWriter& String(std::string_view utf8);
  // A text that needs no escape, written without looking for one: a stack value's text
  // (digits, a sign, a point, "E", or its 80 bits in hexadecimal), of which a deep stack
  // writes millions.
  JsonWriter& PlainString(std::string_view text) {
    ZANVEL_ASSERT(std::none_of(text.begin(), text.end(), [](char c) {
      return static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\';
    }));
    Next();
    out_ += '"';
    out_ += text;
    out_ += '"';
    return *this;
  }
  JsonWriter& Number(std::int64_t n);
  JsonWriter& Bool(bool b);
  JsonWriter& Null();
  // Members that an earlier writer made ("a":1,"b":2), put into the innermost object.
  JsonWriter& Members(std::string_view json);

 private:
  // The comma before a value or a member, where one came before it.
  void Next() {
    if (keyed_) {
      keyed_ = false;
      return;
    }
    if (open_.empty()) return;
    if (open_.back() & kUsed) out_ += ',';
    open_.back() |= kUsed;
  }

  std::string& out_;
  // Each level open, innermost last: kObject or kArray, with kUsed once it has a member or an
  // element.
  static constexpr char kObject = 0, kArray = 2, kUsed = 1;
  std::vector<char> open_;
  bool keyed_ = false;  // a key was written and waits for its value
};

}  // namespace zanvel::cli
