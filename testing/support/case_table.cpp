/*
 * Turns the lines of a case table into ready-to-run cases. table_lines strips a table to its case
 * lines, and read_case parses each into a Json tree, expands the byte forms in it into plain bytes
 * and collects the files the case hands its program. read_cases does this for a whole directory.
 * Bad input is reported by exceptions, so a case is returned complete or not at all.
 */
#include "case_table.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "fixtures.hpp"
#include "utf8.hpp"

namespace quorvatrine::testing {
namespace {

// ---- a small JSON reader, enough for case tables ----
//
// The tables test the programs' own JSON readers, so they are read by code
// that shares nothing with those.

struct Json {
  // Says which field below carries the value; the others keep their defaults, so a fresh Json is
  // already a null.
  enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
  bool boolean = false;
  long long number = 0;
  std::string text;
  std::vector<Json> items;
  std::map<std::string, Json> members;

  // The pointer refers into this value's own map, so it lasts only as long as the Json does. Null
  // means the key is absent, which is different from a key whose value is JSON null.
  const Json* find(const std::string& key) const {
    auto it = members.find(key);
    return it == members.end() ? nullptr : &it->second;
  }
};

// Recursive descent over one text with a single cursor, pos_. It holds a reference to the text,
// not a copy, so the text must outlive the reader.
class JsonReader {
 public:
  explicit JsonReader(const std::string& text) : s_(text) {}

  Json document() {
    Json value = parse();
    skip();
    // One line holds one value, so anything but whitespace after it is an error.
    if (pos_ != s_.size()) throw std::runtime_error("trailing characters");
    return value;
  }

 private:
  void skip() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r')) ++pos_;
  }
  // Skips whitespace, then returns the next character without consuming it. The end of the text
  // throws here, so callers need no bounds check of their own.
  char peek() {
    skip();
    if (pos_ >= s_.size()) throw std::runtime_error("unexpected end");
    return s_[pos_];
  }
  void expect(char c) {
    if (peek() != c) throw std::runtime_error(std::string("expected ") + c);
    ++pos_;
  }
  // Moves the cursor only on a match, which lets parse try one word after another from the same
  // place.
  bool literal(const char* word) {
    std::size_t n = std::strlen(word);
    if (s_.compare(pos_, n, word) == 0) {
      pos_ += n;
      return true;
    }
    return false;
  }

  unsigned hex4() {
    if (pos_ + 4 > s_.size()) throw std::runtime_error("short \\u escape");
    unsigned code = static_cast<unsigned>(std::stoul(s_.substr(pos_, 4), nullptr, 16));
    pos_ += 4;
    return code;
  }

  std::string string() {
    expect('"');
    std::string out;
    // Reads s_ directly instead of through peek, which would drop the spaces inside the string.
    while (true) {
      if (pos_ >= s_.size()) throw std::runtime_error("unterminated string");
      char c = s_[pos_++];
      if (c == '"') return out;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= s_.size()) throw std::runtime_error("unterminated string");
      char e = s_[pos_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned code = hex4();
          if (code >= 0xD800 && code < 0xDC00 && s_.compare(pos_, 2, "\\u") == 0) {
            pos_ += 2;
            unsigned low = hex4();
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          }
          append_utf8(out, code);
          break;
        }
        default: throw std::runtime_error("bad escape");
      }
    }
  }

  Json parse() {
    Json v;
    char c = peek();
    if (c == '{') {
      ++pos_;
      v.kind = Json::Kind::Object;
      if (peek() == '}') {
        ++pos_;
        return v;
      }
      while (true) {
        std::string key = string();
        expect(':');
        // A repeated key overwrites the earlier value, so the last one counts.
        v.members[key] = parse();
        if (peek() == ',') {
          ++pos_;
          continue;
        }
        expect('}');
        return v;
      }
    }
    if (c == '[') {
      ++pos_;
      v.kind = Json::Kind::Array;
      if (peek() == ']') {
        ++pos_;
        return v;
      }
      while (true) {
        v.items.push_back(parse());
        if (peek() == ',') {
          ++pos_;
          continue;
        }
        expect(']');
        return v;
      }
    }
    if (c == '"') {
      v.kind = Json::Kind::String;
      v.text = string();
      return v;
    }
    if (literal("true")) {
      v.kind = Json::Kind::Bool;
      v.boolean = true;
      return v;
    }
    if (literal("false")) {
      v.kind = Json::Kind::Bool;
      return v;
    }
    if (literal("null")) return v;
    std::size_t used = 0;
    v.kind = Json::Kind::Number;
    // stoll stops at the first character that cannot belong to an integer, and used says how far
    // it got. For 1.5 it yields 1 and leaves ".5", which the caller then rejects, so only whole
    // numbers are accepted.
    v.number = std::stoll(s_.substr(pos_), &used);
    pos_ += used;
    return v;
  }

  const std::string& s_;
  std::size_t pos_ = 0;
};

// ---- byte forms ----

const std::string& text_of(const Json& value, const char* what) {
  if (value.kind != Json::Kind::String) throw std::runtime_error(std::string("expected a string: ") + what);
  return value.text;
}

// Negative numbers are refused before the cast, which would otherwise turn -1 into a huge size.
std::size_t count_of(const Json& value, const char* what) {
  if (value.kind != Json::Kind::Number || value.number < 0)
    throw std::runtime_error(std::string("expected a count: ") + what);
  return static_cast<std::size_t>(value.number);
}

// Most significant byte first: 258 becomes 00 00 01 02. Bits above the low 32 are dropped.
std::string be32(std::size_t n) {
  std::string out(4, '\0');
  for (std::size_t i = 0; i < 4; ++i) out[i] = static_cast<char>((n >> (24 - 8 * i)) & 0xFF);
  return out;
}

// Expands a byte form recursively, so pieces may nest, such as a frame around an array that holds
// a repeat. An object is matched against the known keys in the order below and the first one found
// decides. File paths are taken relative to dir.
std::string bytes_of(const Json& form, const std::filesystem::path& dir) {
  if (form.kind == Json::Kind::String) return form.text;
  if (form.kind == Json::Kind::Array) {
    std::string out;
    for (const Json& piece : form.items) out += bytes_of(piece, dir);
    return out;
  }
  if (form.kind != Json::Kind::Object) throw std::runtime_error("bad byte form");
  if (const Json* hex = form.find("hex")) {
    const std::string& digits = text_of(*hex, "hex");
    std::string out;
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
      out += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
    return out;
  }
  if (const Json* repeat = form.find("repeat")) {
    const Json* count = form.find("count");
    if (!count) throw std::runtime_error("a repeat without a count");
    std::string unit = bytes_of(*repeat, dir), out;
    // A count of 0 gives no bytes.
    for (std::size_t i = count_of(*count, "count"); i > 0; --i) out += unit;
    return out;
  }
  if (const Json* file = form.find("file")) return read_fixture(dir / text_of(*file, "file"));
  if (const Json* frame = form.find("frame")) {
    // The body is expanded first because its length has to precede it: "abc" becomes 00 00 00 03
    // and then the three letters.
    std::string body = bytes_of(*frame, dir);
    return be32(body.size()) + body;
  }
  if (const Json* n = form.find("be32")) return be32(count_of(*n, "be32"));
  throw std::runtime_error("bad byte form");
}

// Keeps an absent key apart from an empty form: without "stderr" the case has no expectation,
// while "stderr": "" expects empty output.
std::optional<std::string> optional_bytes(const Json& row, const char* key, const std::filesystem::path& dir) {
  const Json* form = row.find(key);
  if (!form) return std::nullopt;
  return bytes_of(*form, dir);
}

}  // namespace

std::vector<TableLine> table_lines(const std::filesystem::path& table) {
  std::istringstream text(read_fixture(table));
  std::vector<TableLine> lines;
  std::size_t number = 0;
  for (std::string line; std::getline(text, line);) {
    // Counted before the skip, so numbers match the file: a case below one comment line is number
    // 2.
    ++number;
    if (line.empty() || line[0] == '#') continue;
    lines.push_back({number, std::move(line)});
  }
  return lines;
}

E2eCase read_case(const TableLine& line, const std::filesystem::path& table) {
  const std::filesystem::path dir = std::filesystem::absolute(table).parent_path();
  Json row = JsonReader(line.text).document();
  if (row.kind != Json::Kind::Object) throw std::runtime_error("a case is a JSON object");
  E2eCase item;
  item.location = table.filename().string() + ":" + std::to_string(line.number);
  const Json* name = row.find("name");
  item.name = name ? text_of(*name, "name") : item.location;
  const Json* program = row.find("program");
  if (!program) throw std::runtime_error("a case without a program");
  item.program = text_of(*program, "program");
  if (const Json* args = row.find("args")) {
    if (args->kind != Json::Kind::Array) throw std::runtime_error("args is not an array");
    for (const Json& arg : args->items) item.args.push_back(text_of(arg, "args"));
  }
  item.stdin_bytes = optional_bytes(row, "stdin", dir).value_or("");
  item.stdout_bytes = optional_bytes(row, "stdout", dir).value_or("");
  item.stderr_bytes = optional_bytes(row, "stderr", dir);
  item.stderr_prefix = optional_bytes(row, "stderr_prefix", dir);
  if (const Json* exit = row.find("exit")) item.exit = static_cast<int>(count_of(*exit, "exit"));
  if (const Json* files = row.find("files")) {
    if (files->kind != Json::Kind::Object) throw std::runtime_error("files is not an object");
    for (const auto& [path, form] : files->members) item.files[path] = bytes_of(form, dir);
  }
  if (const Json* mode = row.find("stdin_mode")) item.stdin_mode = text_of(*mode, "stdin_mode");
  if (const Json* mode = row.find("stdout_mode")) item.stdout_mode = text_of(*mode, "stdout_mode");

  // Map order, so these documents are sorted by path, not listed as the table wrote them.
  for (const auto& [path, bytes] : item.files) item.documents.push_back(bytes);
  // Needs item.files filled in above. The first argument is skipped, so argument_files[i - 1]
  // belongs to args[i].
  for (std::size_t i = 1; i < item.args.size(); ++i) {
    const std::string& arg = item.args[i];
    std::string bytes;
    // Both prefixes are six characters long, hence substr(6): "{tmp}/a.json" looks up "a.json".
    // The bytes are not added to documents here, since the loop over item.files has already done
    // so.
    if (arg.starts_with("{tmp}/")) {
      auto file = item.files.find(arg.substr(6));
      if (file != item.files.end()) bytes = file->second;
    }
    // A {dir} path that names no file is a case about missing files.
    if (arg.starts_with("{dir}/") && std::filesystem::is_regular_file(dir / arg.substr(6))) {
      bytes = read_fixture(dir / arg.substr(6));
      item.documents.push_back(bytes);
    }
    // Pushed even when empty, to keep the positions in step with args.
    item.argument_files.push_back(std::move(bytes));
  }
  return item;
}

std::vector<E2eCase> read_cases(const std::filesystem::path& directory) {
  std::vector<std::filesystem::path> tables;
  for (const auto& entry : std::filesystem::directory_iterator(directory))
    if (entry.path().extension() == ".jsonl") tables.push_back(entry.path());
  // Directory iteration has no specified order; sorting makes the sequence of cases repeatable.
  std::sort(tables.begin(), tables.end());
  std::vector<E2eCase> cases;
  for (const auto& table : tables)
    for (const TableLine& line : table_lines(table)) cases.push_back(read_case(line, table));
  return cases;
}

}  // namespace quorvatrine::testing
