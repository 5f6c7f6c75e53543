// main() of every standalone recipe program: the printed text on standard
// output and status 0, or the failure on standard error and status 1.
//
// The recipe is the one object linked beside this file; its link binds
// quorvatrine_recipe_standalone to that recipe's handler symbol
// (cmake/cookbook.cmake), so every recipe is compiled once for both the
// native program and its own program.
#include <cstdio>
#include <exception>
#include <optional>
#include <string>

#include "recipe.hpp"

namespace quorvatrine::cookbook {

std::optional<std::string> standalone_recipe(Output& out) asm("quorvatrine_recipe_standalone");

}  // namespace quorvatrine::cookbook

int main() {
  using namespace quorvatrine::cookbook;
  try {
    Output out;
    if (std::optional<std::string> failure = standalone_recipe(out)) {
      std::fprintf(stderr, "%s\n", failure->c_str());
      return 1;
    }
    const std::string& text = out.text();
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0 ? 0 : 1;
  } catch (const std::exception& fault) {
    std::fprintf(stderr, "%s\n", fault.what());
    return 1;
  }
}
