// The JSON writer.
#include "cli/json.h"

namespace zanvel::cli {

// Appends JSON to the caller's string as calls arrive, never revising what is written. Values and
// keys first pass through Next(), which decides on a comma from keyed_ and the innermost level in
// open_, so one value must follow each Key(). Strings are copied in runs between escaped bytes.
void AppendJsonString(std::string& out, std::string_view utf8) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  std::size_t plain = 0;  // where the bytes not yet appended begin
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    // Compared as unsigned, so UTF-8 bytes from 0x80 up pass through unescaped.
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(utf8.data() + plain, i - plain);
    plain = i + 1;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
  }
  out.append(utf8.data() + plain, utf8.size() - plain);
  out += '"';
}

JsonWriter::JsonWriter(std::string& out, std::string_view open) : out_(out) {
  // Marked used so that a comma comes next: after "{[", Close() writes ] and Key("answer") writes
  // ,"answer":
  for (const char bracket : open)
    open_.push_back(static_cast<char>((bracket == '{' ? kObject : kArray) | kUsed));
}

JsonWriter& JsonWriter::Object() {
  Next();
  out_ += '{';
  open_.push_back(kObject);
  return *this;
}

JsonWriter& JsonWriter::Array() {
  Next();
  out_ += '[';
  open_.push_back(kArray);
  return *this;
}

JsonWriter& JsonWriter::Close() {
  // Needs an open level. Tests the kind bit alone, since a filled array holds kArray | kUsed, 3.
  out_ += (open_.back() & kArray) != 0 ? ']' : '}';
  open_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::Key(std::string_view key) {
  Next();
  AppendJsonString(out_, key);
  out_ += ':';
  keyed_ = true;
  return *this;
}

JsonWriter& JsonWriter::String(std::string_view utf8) {
  Next();
  AppendJsonString(out_, utf8);
  return *this;
}

JsonWriter& JsonWriter::Number(std::int64_t n) {
  Next();
  out_ += std::to_string(n);
  return *this;
}

JsonWriter& JsonWriter::Bool(bool b) {
  Next();
  out_ += b ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::Null() {
  Next();
  out_ += "null";
  return *this;
}

JsonWriter& JsonWriter::Members(std::string_view json) {
  // Returns before Next(), which could otherwise leave a stray comma.
  if (json.empty()) return *this;
  Next();
  out_ += json;
  return *this;
}

}  // namespace zanvel::cli
