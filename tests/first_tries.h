// The table of first tries (tests/first_tries.txt), read by the engine's, the command's and the
// window's tests alike.
#pragma once

#include <fstream>
#include <string>
#include <vector>

namespace zanvel::test {

struct FirstTryRow {
  std::string sentence;   // UTF-8; "\n" separates the lines of a file
  std::string meant;      // the answer the writer expects, as the answer box shows it
  std::string warning;    // the first warning's kind; empty: none, the try is read as meant
  std::string before;     // a line of the same session calculated first
  bool wrongSet = false;  // the CP932 bytes read again as UTF-8 (a Shift_JIS file, UTF-8 locale)
};

inline std::vector<FirstTryRow> LoadFirstTries(const std::string& path) {
  std::ifstream in(path);
  std::vector<FirstTryRow> rows;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    for (std::size_t at = 0;;) {
      const std::size_t tab = line.find('\t', at);
      fields.push_back(line.substr(at, tab - at));
      if (tab == std::string::npos) break;
      at = tab + 1;
    }
    fields.resize(5);
    std::string sentence;  // with "\\n" as a line break
    for (std::size_t i = 0; i < fields[0].size(); ++i) {
      const bool escape =
          fields[0][i] == '\\' && i + 1 < fields[0].size() && fields[0][i + 1] == 'n';
      sentence += escape ? '\n' : fields[0][i];
      if (escape) ++i;
    }
    rows.push_back({sentence, fields[1], fields[2], fields[3], fields[4] == "wrong-set"});
  }
  return rows;
}

}  // namespace zanvel::test
