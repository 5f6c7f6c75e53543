/*
 * Loads the end-to-end case tables of one directory into memory, together with the file contents
 * their arguments refer to. read_cases takes the .jsonl tables in sorted order and parses each
 * line as a JSON object; bytes_of turns the byte descriptions in it into real bytes, calling
 * itself for nested ones. Paths are resolved against the same directory throughout. Nothing is run
 * or written here, and a line that does not parse ends the whole load with an exception.
 */
#include "e2e_cases.hpp"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "json.hpp"

namespace quorvatrine::testing {
namespace {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::size_t count_of(const json::Value& value) {
  const std::string* text = value.number_text();
  if (!text) throw std::runtime_error("expected a count");
  return std::stoull(*text);
}

// The shifts are 24, 16, 8 and 0, so 258 gives the bytes 0, 0, 1, 2. Only the low 32 bits of n are
// kept.
std::string be32(std::size_t n) {
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[static_cast<std::size_t>(i)] = static_cast<char>((n >> (24 - 8 * i)) & 0xFF);
  return out;
}

// A string stands for its own bytes and an array for its pieces joined in order. An object is read
// by the first key found, in the order tested below, and one with none of them throws.
std::string bytes_of(const json::Value& spec, const std::filesystem::path& dir) {
  if (const std::string* text = spec.as_string()) return *text;
  if (const json::Array* pieces = spec.as_array()) {
    std::string out;
    for (const json::Value& piece : *pieces) out += bytes_of(piece, dir);
    return out;
  }
  const json::Object* object = spec.as_object();
  if (!object) throw std::runtime_error("bad byte spec");
  if (const json::Value* hex = object->find("hex")) {
    std::string out;
    const std::string& digits = *hex->as_string();
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
      out += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
    return out;
  }
  // The unit may be any byte spec: "ab" with count 3 gives "ababab", and count 0 gives nothing.
  if (const json::Value* repeat = object->find("repeat")) {
    std::string unit = bytes_of(*repeat, dir), out;
    for (std::size_t i = count_of(object->get("count")); i > 0; --i) out += unit;
    return out;
  }
  if (const json::Value* file = object->find("file")) return read_file(dir / *file->as_string());
  // The length prefix counts the body alone: a frame of "abc" is 0, 0, 0, 3 and then "abc".
  if (const json::Value* frame = object->find("frame")) {
    std::string body = bytes_of(*frame, dir);
    return be32(body.size()) + body;
  }
  if (const json::Value* n = object->find("be32")) return be32(count_of(*n));
  throw std::runtime_error("bad byte spec");
}

}  // namespace

std::vector<E2eCase> read_cases(const std::filesystem::path& directory) {
  std::vector<std::filesystem::path> tables;
  for (const auto& entry : std::filesystem::directory_iterator(directory))
    if (entry.path().extension() == ".jsonl") tables.push_back(entry.path());
  // Directory iteration has no fixed order; sorting makes the order of cases repeatable.
  std::sort(tables.begin(), tables.end());
  std::vector<E2eCase> cases;
  for (const auto& table : tables) {
    std::istringstream lines(read_file(table));
    for (std::string line; std::getline(lines, line);) {
      if (line.empty() || line[0] == '#') continue;
      auto parsed = json::parse(line);
      if (!parsed.ok() || !parsed->is_object()) throw std::runtime_error("bad case in " + table.string());
      const json::Value& row = *parsed;
      E2eCase item;
      item.name = *row["name"].as_string();
      item.program = *row["program"].as_string();
      if (const json::Array* args = row["args"].as_array())
        for (const json::Value& arg : *args) item.args.push_back(*arg.as_string());
      if (!row["stdin"].is_null()) item.stdin_bytes = bytes_of(row["stdin"], directory);
      if (!row["stdout"].is_null()) item.stdout_bytes = bytes_of(row["stdout"], directory);
      if (!row["exit"].is_null()) item.exit = static_cast<int>(count_of(row["exit"]));
      // The map orders generated files by path, which fixes their order in `documents`, and serves
      // the {tmp} lookups below.
      std::map<std::string, std::string> files;
      if (const json::Object* generated = row["files"].as_object())
        for (const json::Member& file : *generated) files[file.key] = bytes_of(file.value, directory);
      for (const auto& [path, bytes] : files) item.documents.push_back(bytes);
      // Starts at 1, so argument_files[i - 1] belongs to args[i]. An argument that names no known
      // file still adds an empty entry, which keeps the two in step.
      for (std::size_t i = 1; i < item.args.size(); ++i) {
        const std::string& arg = item.args[i];
        std::string bytes;
        // Both prefixes are six characters long, so "{tmp}/a.json" is looked up as "a.json".
        if (arg.starts_with("{tmp}/") && files.contains(arg.substr(6))) bytes = files[arg.substr(6)];
        // A {dir} path that names no file is a case about missing files.
        if (arg.starts_with("{dir}/") && std::filesystem::is_regular_file(directory / arg.substr(6))) {
          bytes = read_file(directory / arg.substr(6));
          // Generated files were added to `documents` above, so only files read from {dir} are
          // added here.
          item.documents.push_back(bytes);
        }
        item.argument_files.push_back(std::move(bytes));
      }
      cases.push_back(std::move(item));
    }
  }
  return cases;
}

}  // namespace quorvatrine::testing
