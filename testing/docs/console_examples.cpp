/*
 * Turns the console blocks of Markdown text into examples, runs each one from the repository root
 * and describes every difference from what the page says. The text is cut into line views, fences
 * are matched in pairs, and a console block goes line by line through a command parser that yields
 * either an example or a problem message. Examples and problems own copies of their strings, so
 * the text has to last only until parsing ends. Malformed blocks and failed runs both end up as
 * messages in one list, so one bad example does not hide the next.
 */
#include "console_examples.hpp"

#include <algorithm>
#include <cstdio>
#include <span>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <variant>

#include "fixtures.hpp"
#include "process.hpp"

namespace quorvatrine::testing::docs {
namespace {

// The same three pieces serve read_command for matching and command_text for printing, so a
// failure heading repeats the command as the page has it.
constexpr std::string_view NATIVE_PREFIX = "echo '";
constexpr std::string_view NATIVE_SUFFIX = "' | quorvatrine-mcp-native";
constexpr std::string_view VERIFIER = "quorvatrine-proof-verifier";

// A line feed ends a line rather than separating two: "a\n" gives one line, "a\n\n" gives "a" and
// an empty one, and empty text gives none. The views point into `text`.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string_view trim(std::string_view text) {
  std::size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

// A code fence as Markdown reads one: up to three spaces, then at least three
// backticks or tildes, then the info string.
struct Fence {
  char mark = '`';
  std::size_t length = 0;
  std::size_t indent = 0;
  std::string_view info;
};

// The run of fence marks at the start of `line` (after up to three spaces).
std::optional<Fence> fence_run(std::string_view line) {
  std::size_t indent = line.find_first_not_of(' ');
  // Four or more spaces make indented code in Markdown, not a fence.
  if (indent == std::string_view::npos || indent > 3) return std::nullopt;
  char mark = line[indent];
  if (mark != '`' && mark != '~') return std::nullopt;
  // The search finds nothing when the marks run to the end of the line; min turns that into the
  // line's size, so "```" has length 3 and an empty info string.
  std::size_t end = std::min(line.find_first_not_of(mark, indent), line.size());
  if (end - indent < 3) return std::nullopt;
  return Fence{mark, end - indent, indent, trim(line.substr(end))};
}

std::optional<Fence> opening_fence(std::string_view line) {
  std::optional<Fence> fence = fence_run(line);
  // A backtick fence's info string holds no backtick.
  if (fence && fence->mark == '`' && fence->info.find('`') != std::string_view::npos) return std::nullopt;
  return fence;
}

// A fence shorter than the opening one is content, as is one of the other mark or one with an info
// string. That is how a "````" block can show a "```" block.
bool closes(const Fence& open, std::string_view line) {
  std::optional<Fence> fence = fence_run(line);
  return fence && fence->mark == open.mark && fence->length >= open.length && fence->info.empty();
}

// Only the first word of the info string counts: "console x" is a console block, "consoles" is
// not.
bool is_console(const Fence& fence) {
  return fence.info.substr(0, fence.info.find_first_of(" \t")) == "console";
}

// An allow-list, so quotes, "$", "|", "<" and other shell syntax fail without being named. The
// empty word that a doubled space leaves fails too.
bool plain_word(std::string_view word) {
  return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '/' || c == '-';
  });
}

// Relative, and no ".." component: the path names something inside the root.
bool stays_inside(std::string_view path) {
  // The check is on the text alone, one component at a time: "a..b" passes, while "docs/../x" is
  // refused even though it would end up inside.
  if (path.starts_with('/')) return false;
  for (std::string_view rest = path; !rest.empty();) {
    std::size_t slash = rest.find('/');
    if (rest.substr(0, slash) == "..") return false;
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  return true;
}

// The example of one command line (without its "$ "), or the problem with it.
std::variant<Example, std::string> read_command(std::string_view command) {
  const std::string unknown = "unknown command form: " + std::string(command);
  Example example;
  if (command.starts_with(NATIVE_PREFIX)) {
    std::string_view rest = command.substr(NATIVE_PREFIX.size());
    std::size_t quote = rest.find('\'');
    // NATIVE_SUFFIX starts with the closing quote, so everything from the second quote on must
    // equal it. An extra argument, or a quote within the request, therefore makes the form
    // unknown.
    if (quote == std::string_view::npos || rest.substr(quote) != NATIVE_SUFFIX) {
      return unknown;
    }
    example.program = Program::Native;
    example.request = rest.substr(0, quote);
    return example;
  }
  // The name must end the command or be followed by a space, otherwise a longer name with the same
  // beginning would match.
  if (command != VERIFIER && !command.starts_with(std::string(VERIFIER) + " ")) return unknown;
  example.program = Program::Verifier;
  std::vector<std::string> words;
  for (std::string_view rest = command.substr(VERIFIER.size()); !rest.empty();) {
    // `rest` starts with a space on every pass: the check above ensures it for the first word, and
    // substr(space) keeps the space for the next. A doubled or trailing space thus yields an empty
    // word, which plain_word refuses.
    rest.remove_prefix(1);  // the one space before each word
    std::size_t space = rest.find(' ');
    words.emplace_back(rest.substr(0, space));
    rest = space == std::string_view::npos ? std::string_view() : rest.substr(space);
  }
  // The redirection leaves the words before they are checked, because "<" is not a plain word.
  // Anywhere else it stays among them and makes the command unknown.
  if (words.size() == 3 && words[0] == "batch" && words[1] == "<") {
    example.input_file = words[2];
    words.resize(1);
  }
  std::vector<std::string> checked = words;
  if (!example.input_file.empty()) checked.push_back(example.input_file);
  for (const std::string& word : checked) {
    if (!plain_word(word)) return unknown;
  }
  // A second pass, so that a bad form is reported ahead of a bad path. Every word is held to the
  // path rule, since nothing here knows which arguments are paths.
  for (const std::string& word : checked) {
    if (!stays_inside(word)) return "a path must be relative and stay inside the repository: " + word;
  }
  example.args = std::move(words);
  return example;
}

// "[exit N]" with N from 0 to 255.
std::optional<int> exit_line(std::string_view line) {
  if (!line.starts_with("[exit ") || !line.ends_with("]")) return std::nullopt;
  // The prefix takes 6 characters and the bracket 1: "[exit 12]" has 9, which leaves 2 digits from
  // position 6. The prefix ends in a space, so the bracket is a separate character and the size is
  // at least 7.
  std::string_view digits = line.substr(6, line.size() - 7);
  // Three digits at most keep stoi within range. A line that fails here is not reported; it stays
  // ordinary output.
  if (digits.empty() || digits.size() > 3 || !std::all_of(digits.begin(), digits.end(), [](char c) {
        return c >= '0' && c <= '9';
      })) {
    return std::nullopt;
  }
  int status = std::stoi(std::string(digits));
  if (status > 255) return std::nullopt;
  return status;
}

// The examples of the lines of one console block; `first_line` is the
// number of the block's first line.
void read_block(const std::string& file, std::span<const std::string_view> lines, std::size_t first_line,
                Document& document) {
  auto where = [&](std::size_t index) { return file + ":" + std::to_string(first_line + index) + ": "; };
  std::optional<Example> current;
  std::vector<std::string_view> output;
  // Completes the example being collected, if there is one; it runs at each "$" line and once
  // after the last line. Only the final output line can be the exit status, so an earlier "[exit
  // 1]" remains expected output.
  auto finish = [&] {
    if (!current) return;
    if (!output.empty()) {
      if (std::optional<int> status = exit_line(output.back())) {
        current->expected_exit = *status;
        output.pop_back();
      }
    }
    // Each line gets a line feed, so output that lacks its last one cannot match.
    for (std::string_view line : output) {
      current->expected_stdout += line;
      current->expected_stdout += '\n';
    }
    document.examples.push_back(std::move(*current));
    current.reset();
    output.clear();
  };

  // Also set by a malformed command, so that the lines after it are not reported as stray text,
  // nor the block as holding no example.
  bool commanded = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    // Every line that starts with a dollar sign counts as a command, so expected output cannot
    // contain such a line.
    if (line.starts_with('$')) {
      finish();
      commanded = true;
      if (!line.starts_with("$ ")) {
        document.problems.push_back(where(i) + "unknown command form: " + std::string(line));
        continue;
      }
      std::variant<Example, std::string> read = read_command(line.substr(2));
      if (auto* problem = std::get_if<std::string>(&read)) {
        document.problems.push_back(where(i) + *problem);
        continue;
      }
      current = std::move(std::get<Example>(read));
      current->file = file;
      current->line = first_line + i;
    } else if (!commanded) {
      document.problems.push_back(where(i) + "text before the first command of a console block");
      commanded = true;  // once a block
    } else {
      // The output of the example above, or of a malformed command, whose
      // problem is already reported.
      if (current) output.push_back(line);
    }
  }
  finish();
  if (!commanded) {
    // For an empty block this names the line of the closing fence, which stands where the first
    // line would be.
    document.problems.push_back(where(0) + "console block holds no example");
  }
}

// The bytes as lines, each indented, control bytes other than the line feed
// written as \xNN.
std::string shown_lines(const std::string& bytes) {
  if (bytes.empty()) return "      (nothing)\n";
  std::string out = "      ";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Where char is signed, a byte above 127 would be negative and count as a control byte below;
    // unsigned, it is copied as it is.
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == '\n') {
      // The indent for a next line is written only when more bytes follow, so a final line feed
      // leaves no blank indented line.
      out += i + 1 < bytes.size() ? "\n      " : "\n";
    } else if (c < 32 || c == 127) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  if (!bytes.ends_with('\n')) out += "\n      (no line feed at the end)\n";
  return out;
}

std::string command_text(const Example& example) {
  if (example.program == Program::Native) {
    return std::string(NATIVE_PREFIX) + example.request + std::string(NATIVE_SUFFIX);
  }
  std::string text(VERIFIER);
  for (const std::string& arg : example.args) text += " " + arg;
  if (!example.input_file.empty()) text += " < " + example.input_file;
  return text;
}

// Changes the working directory for as long as it lives.
class WorkingDirectory {
 public:
  // The old directory is saved before the change. The working directory belongs to the whole
  // process, so other threads see the change as well.
  explicit WorkingDirectory(const std::filesystem::path& path) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(path);
  }
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;
  ~WorkingDirectory() {
    // A destructor must not throw, hence the overload that stores its error.
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
  }

 private:
  std::filesystem::path previous_;
};

}  // namespace

Document read_examples(const std::string& file, std::string_view text) {
  Document document;
  std::vector<std::string_view> lines = split_lines(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::optional<Fence> fence = opening_fence(lines[i]);
    if (!fence) continue;
    // Without a closing fence `close` ends at lines.size(), and the block takes the rest of the
    // text.
    std::size_t close = i + 1;
    while (close < lines.size() && !closes(*fence, lines[close])) ++close;
    if (is_console(*fence)) {
      std::string where = file + ":" + std::to_string(i + 1) + ": ";
      if (fence->indent > 0) {
        document.problems.push_back(where + "a console block must start at the beginning of its line");
      } else if (close == lines.size()) {
        document.problems.push_back(where + "console block is not closed");
      } else {
        // `i` counts from 0 and messages from 1. With the opening fence at i = 1 and the closing
        // one at 4, the block is the 2 lines from index 2, and its first line is number 3.
        read_block(file, std::span<const std::string_view>(lines).subspan(i + 1, close - i - 1), i + 2, document);
      }
    }
    // Other blocks are skipped whole too, so a console fence shown inside one is never read as an
    // opening.
    i = close;
  }
  return document;
}

std::vector<std::filesystem::path> documentation_files(const std::filesystem::path& root) {
  std::vector<std::filesystem::path> files;
  if (std::filesystem::is_regular_file(root / "README.md")) files.emplace_back("README.md");
  std::vector<std::filesystem::path> pages;
  if (std::filesystem::is_directory(root / "docs")) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / "docs")) {
      if (entry.is_regular_file() && entry.path().extension() == ".md") {
        pages.push_back(std::filesystem::relative(entry.path(), root));
      }
    }
  }
  // Directory iteration has no specified order; sorting keeps the order of the report stable.
  std::sort(pages.begin(), pages.end());
  files.insert(files.end(), pages.begin(), pages.end());
  return files;
}

std::optional<std::string> run_example(const Example& example, const Programs& programs,
                                       const std::filesystem::path& root) {
  const std::string heading = example.file + ":" + std::to_string(example.line) + ": $ " + command_text(example);
  std::string input;
  if (example.program == Program::Native) {
    input = example.request + "\n";  // as echo writes it
  } else if (!example.input_file.empty()) {
    // An input file that cannot be read fails this example alone, before any program starts.
    // Reading happens before the directory changes, so a relative `root` still resolves.
    try {
      input = read_fixture(root / example.input_file);
    } catch (const std::runtime_error& error) {
      return heading + "\n  " + error.what() + "\n";
    }
  }
  const std::string& program = example.program == Program::Native ? programs.native : programs.verifier;
  ProcessRun run;
  {
    // The inner scope restores the directory as soon as the run ends, also when the run throws.
    WorkingDirectory at_root(root);
    run = run_program(program.c_str(), example.args, input, 65536);
  }
  if (run.out == example.expected_stdout && run.status == example.expected_exit) return std::nullopt;

  std::string message = heading + "\n";
  if (run.status != example.expected_exit) {
    message += "  exit status " + std::to_string(run.status) + ", expected " +
               std::to_string(example.expected_exit) + "\n";
  }
  if (run.out != example.expected_stdout) {
    message += "  standard output differs\n    expected:\n" + shown_lines(example.expected_stdout) +
               "    actual:\n" + shown_lines(run.out);
  }
  return message;
}

Report check_documentation(const std::filesystem::path& root, const Programs& programs) {
  Report report;
  for (const std::filesystem::path& file : documentation_files(root)) {
    Document document = read_examples(file.generic_string(), read_fixture(root / file));
    // A page's parsing problems come before its failed runs, whatever their line numbers, and do
    // not add to the count of examples.
    report.failures.insert(report.failures.end(), document.problems.begin(), document.problems.end());
    for (const Example& example : document.examples) {
      ++report.examples;
      if (std::optional<std::string> failure = run_example(example, programs, root)) {
        report.failures.push_back(std::move(*failure));
      }
    }
  }
  return report;
}

}  // namespace quorvatrine::testing::docs
