// End-to-end runner: runs built programs on real bytes and compares whole
// outputs with a table of cases.
//
// A table is a file of JSON lines, one case a line (blank lines and lines
// starting with '#' are skipped):
//
//   {"name": "empty input", "program": "quorvatrine-mcp-native",
//    "stdin": "", "stdout": "{\"error\":\"Invalid native request\"}\n", "exit": 0}
//
// Members:
//   name, program           required; program is a name given by --program
//   args                    array of strings; "{dir}" is replaced by the
//                           table's directory, "{tmp}" by a fresh directory
//   stdin, stdout           byte specs (below); stdout is compared exactly
//   stderr                  byte spec; compared exactly when present
//   stderr_prefix           byte spec; stderr must start with it
//   exit                    expected exit status (default 0)
//   files                   object: path under {tmp} -> byte spec, written first
//   stdin_mode              "pipe" (default) or "closed" (no descriptor 0)
//   stdout_mode             "pipe" (default), "closed" (no descriptor 1) or
//                           "broken" (a pipe whose reader has gone)
//
// A byte spec is a string (its UTF-8 bytes) or an array of pieces, each a
// string, {"hex": "0a0b"}, {"repeat": spec, "count": n}, {"file": path
// relative to the table}, {"frame": spec} (a big-endian 32-bit length and
// the bytes) or {"be32": n}.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// ---- a small JSON reader, enough for case tables ----

struct Json {
  enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
  bool boolean = false;
  long long number = 0;
  std::string text;
  std::vector<Json> items;
  std::map<std::string, Json> members;

  const Json* find(const std::string& key) const {
    auto it = members.find(key);
    return it == members.end() ? nullptr : &it->second;
  }
};

class JsonReader {
 public:
  explicit JsonReader(const std::string& text) : s_(text) {}

  Json document() {
    Json value = parse();
    skip();
    if (pos_ != s_.size()) throw std::runtime_error("trailing characters");
    return value;
  }

 private:
  void skip() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r')) ++pos_;
  }
  char peek() {
    skip();
    if (pos_ >= s_.size()) throw std::runtime_error("unexpected end");
    return s_[pos_];
  }
  void expect(char c) {
    if (peek() != c) throw std::runtime_error(std::string("expected ") + c);
    ++pos_;
  }
  bool literal(const char* word) {
    size_t n = std::strlen(word);
    if (s_.compare(pos_, n, word) == 0) {
      pos_ += n;
      return true;
    }
    return false;
  }

  static void append_utf8(std::string& out, unsigned code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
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
    while (true) {
      if (pos_ >= s_.size()) throw std::runtime_error("unterminated string");
      char c = s_[pos_++];
      if (c == '"') return out;
      if (c != '\\') {
        out += c;
        continue;
      }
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
    size_t used = 0;
    v.kind = Json::Kind::Number;
    v.number = std::stoll(s_.substr(pos_), &used);
    pos_ += used;
    return v;
  }

  const std::string& s_;
  size_t pos_ = 0;
};

// ---- cases ----

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string be32(uint64_t n) {
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((n >> (24 - 8 * i)) & 0xFF);
  return out;
}

std::string bytes_of(const Json& spec, const std::filesystem::path& dir) {
  if (spec.kind == Json::Kind::String) return spec.text;
  if (spec.kind == Json::Kind::Array) {
    std::string out;
    for (const Json& piece : spec.items) out += bytes_of(piece, dir);
    return out;
  }
  if (spec.kind != Json::Kind::Object) throw std::runtime_error("bad byte spec");
  if (const Json* hex = spec.find("hex")) {
    std::string out;
    for (size_t i = 0; i + 1 < hex->text.size(); i += 2)
      out += static_cast<char>(std::stoi(hex->text.substr(i, 2), nullptr, 16));
    return out;
  }
  if (const Json* repeat = spec.find("repeat")) {
    std::string unit = bytes_of(*repeat, dir);
    std::string out;
    for (long long i = 0; i < spec.find("count")->number; ++i) out += unit;
    return out;
  }
  if (const Json* file = spec.find("file")) return read_file(dir / file->text);
  if (const Json* frame = spec.find("frame")) {
    std::string body = bytes_of(*frame, dir);
    return be32(body.size()) + body;
  }
  if (const Json* n = spec.find("be32")) return be32(static_cast<uint64_t>(n->number));
  throw std::runtime_error("bad byte spec");
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

std::string shown(const std::string& bytes) {
  std::string out;
  size_t limit = 2000;
  for (size_t i = 0; i < bytes.size() && i < limit; ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c < 32 || c >= 127) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\x%02x", c);
      out += buffer;
    } else {
      out += static_cast<char>(c);
    }
  }
  if (bytes.size() > limit) out += "... (" + std::to_string(bytes.size()) + " bytes)";
  return out;
}

struct Outcome {
  std::string stdout_bytes;
  std::string stderr_bytes;
  int exit_status = -1;
  std::string failure;  // the runner's own trouble, or a signal
};

void set_nonblocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

Outcome run(const std::string& program, const std::vector<std::string>& args, const std::string& input,
            const std::string& stdin_mode, const std::string& stdout_mode) {
  Outcome outcome;
  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0 || pipe(err_pipe) != 0) {
    outcome.failure = "pipe failed";
    return outcome;
  }
  if (stdout_mode == "broken") close(out_pipe[0]);
  pid_t child = fork();
  if (child == 0) {
    signal(SIGPIPE, SIG_DFL);
    if (stdin_mode == "closed") {
      close(0);
    } else {
      dup2(in_pipe[0], 0);
    }
    if (stdout_mode == "closed") {
      close(1);
    } else {
      dup2(out_pipe[1], 1);
    }
    dup2(err_pipe[1], 2);
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[1], err_pipe[0], err_pipe[1]}) close(fd);
    if (stdout_mode != "broken") close(out_pipe[0]);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  int out_fd = stdout_mode == "broken" ? -1 : out_pipe[0];
  int err_fd = err_pipe[0];
  int in_fd = in_pipe[1];
  if (stdin_mode == "closed" || input.empty()) {
    close(in_fd);
    in_fd = -1;
  }
  for (int fd : {in_fd, out_fd, err_fd})
    if (fd >= 0) set_nonblocking(fd);
  size_t written = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (out_fd >= 0 || err_fd >= 0) {
    std::vector<pollfd> fds;
    if (in_fd >= 0) fds.push_back({in_fd, POLLOUT, 0});
    if (out_fd >= 0) fds.push_back({out_fd, POLLIN, 0});
    if (err_fd >= 0) fds.push_back({err_fd, POLLIN, 0});
    if (poll(fds.data(), fds.size(), 1000) < 0) continue;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      outcome.failure = "timed out";
      break;
    }
    for (const pollfd& p : fds) {
      if (p.revents == 0) continue;
      if (p.fd == in_fd) {
        ssize_t n = write(in_fd, input.data() + written, input.size() - written);
        if (n > 0) written += static_cast<size_t>(n);
        if (n < 0 && errno != EAGAIN) written = input.size();  // reader gone: stop feeding
        if (written == input.size()) {
          close(in_fd);
          in_fd = -1;
        }
        continue;
      }
      char buffer[65536];
      ssize_t n = read(p.fd, buffer, sizeof buffer);
      if (n > 0) {
        (p.fd == out_fd ? outcome.stdout_bytes : outcome.stderr_bytes).append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EAGAIN) {
        close(p.fd);
        (p.fd == out_fd ? out_fd : err_fd) = -1;
      }
    }
  }
  if (in_fd >= 0) close(in_fd);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status)) {
    outcome.exit_status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status) && outcome.failure.empty()) {
    outcome.failure = "killed by signal " + std::to_string(WTERMSIG(status));
  }
  return outcome;
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  std::map<std::string, std::string> programs;
  std::vector<std::filesystem::path> tables;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--program" && i + 1 < argc) {
      std::string pair = argv[++i];
      size_t eq = pair.find('=');
      programs[pair.substr(0, eq)] = pair.substr(eq + 1);
    } else {
      tables.emplace_back(arg);
    }
  }
  int cases = 0, failures = 0;
  for (const auto& table : tables) {
    std::filesystem::path dir = std::filesystem::absolute(table).parent_path();
    std::istringstream lines(read_file(table));
    std::string line;
    int line_number = 0;
    while (std::getline(lines, line)) {
      ++line_number;
      if (line.empty() || line[0] == '#') continue;
      ++cases;
      std::string where = table.filename().string() + ":" + std::to_string(line_number);
      try {
        Json c = JsonReader(line).document();
        std::string name = c.find("name") ? c.find("name")->text : where;
        const Json* program = c.find("program");
        if (!program || !programs.count(program->text)) throw std::runtime_error("unknown program");
        auto tmp = std::filesystem::temp_directory_path() /
                   ("quorvatrine-e2e-" + std::to_string(getpid()) + "-" + std::to_string(cases));
        std::filesystem::remove_all(tmp);
        std::filesystem::create_directories(tmp);
        if (const Json* files = c.find("files")) {
          for (const auto& [path, spec] : files->members) {
            std::filesystem::create_directories((tmp / path).parent_path());
            std::ofstream(tmp / path, std::ios::binary) << bytes_of(spec, dir);
          }
        }
        std::vector<std::string> args;
        if (const Json* list = c.find("args")) {
          for (const Json& a : list->items)
            args.push_back(replace_all(replace_all(a.text, "{dir}", dir.string()), "{tmp}", tmp.string()));
        }
        std::string input = c.find("stdin") ? bytes_of(*c.find("stdin"), dir) : "";
        std::string stdin_mode = c.find("stdin_mode") ? c.find("stdin_mode")->text : "pipe";
        std::string stdout_mode = c.find("stdout_mode") ? c.find("stdout_mode")->text : "pipe";
        Outcome got = run(programs[program->text], args, input, stdin_mode, stdout_mode);
        std::filesystem::remove_all(tmp);

        std::vector<std::string> problems;
        if (!got.failure.empty()) problems.push_back(got.failure);
        int expected_exit = c.find("exit") ? static_cast<int>(c.find("exit")->number) : 0;
        if (got.exit_status != expected_exit)
          problems.push_back("exit " + std::to_string(got.exit_status) + ", expected " + std::to_string(expected_exit));
        std::string expected_out = c.find("stdout") ? bytes_of(*c.find("stdout"), dir) : "";
        if (got.stdout_bytes != expected_out)
          problems.push_back("stdout\n    got:      " + shown(got.stdout_bytes) + "\n    expected: " + shown(expected_out));
        if (const Json* err = c.find("stderr")) {
          std::string expected_err = bytes_of(*err, dir);
          if (got.stderr_bytes != expected_err)
            problems.push_back("stderr\n    got:      " + shown(got.stderr_bytes) + "\n    expected: " +
                               shown(expected_err));
        }
        if (const Json* prefix = c.find("stderr_prefix")) {
          std::string expected_prefix = bytes_of(*prefix, dir);
          if (got.stderr_bytes.compare(0, expected_prefix.size(), expected_prefix) != 0)
            problems.push_back("stderr\n    got:      " + shown(got.stderr_bytes) + "\n    expected prefix: " +
                               shown(expected_prefix));
        }
        if (!problems.empty()) {
          ++failures;
          std::printf("FAIL %s (%s)\n", name.c_str(), where.c_str());
          for (const std::string& p : problems) std::printf("  %s\n", p.c_str());
        }
      } catch (const std::exception& e) {
        ++failures;
        std::printf("FAIL %s: malformed case: %s\n", where.c_str(), e.what());
      }
    }
  }
  std::printf("%d cases, %d failed\n", cases, failures);
  return failures == 0 && cases > 0 ? 0 : 1;
}
