// Random and mutated inputs for the soak test, from a fixed seed.
//
// A Mutator grows inputs from seeds: byte changes and bit flips, inserted
// tokens, deletions, copies, truncations, pieces of other seeds, deep
// nesting and white space; now and then a wholly random input.
#pragma once

#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace quorvatrine::testing {

class Mutator {
 public:
  Mutator(unsigned seed, std::vector<std::string> seeds, std::vector<std::string> tokens)
      : random_(seed), seeds_(std::move(seeds)), tokens_(std::move(tokens)) {}

  std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }
  const std::string& any_seed() { return seeds_[pick(seeds_.size())]; }

  // A seed with a few mutations, now and then a random one.
  std::string next() {
    if (pick(16) == 0) return random_bytes(pick(96));
    std::string text = any_seed();
    for (std::size_t n = 1 + pick(4); n > 0; --n) mutate(text);
    return text;
  }

  void mutate(std::string& text) {
    std::size_t at = text.empty() ? 0 : pick(text.size() + 1);
    std::size_t rest = text.size() - at;
    switch (pick(9)) {
      case 0:
        if (rest > 0) text[at] = static_cast<char>(pick(256));
        break;
      case 1: text.insert(at, tokens_[pick(tokens_.size())]); break;
      case 2: text.erase(at, 1 + pick(8)); break;
      case 3: text.insert(at, text.substr(at, pick(24))); break;
      case 4: text.resize(at); break;
      case 5: {  // a piece of another seed
        const std::string& other = any_seed();
        std::size_t from = pick(other.size() + 1);
        text.insert(at, other.substr(from, pick(64)));
        break;
      }
      case 6: {  // deep nesting around the boundaries of the readers
        std::size_t depth = pick(3) == 0 ? pick(16) : 120 + pick(12);
        text.insert(at, std::string(depth, pick(2) ? '[' : '{') + std::string(pick(2) ? depth : 0, ']'));
        break;
      }
      case 7:
        if (rest > 0) text[at] = static_cast<char>(text[at] ^ (1 << pick(8)));
        break;
      default: text.insert(at, std::string(1 + pick(3), " \t\n\r"[pick(4)])); break;
    }
  }

  std::string random_bytes(std::size_t length) {
    std::string out;
    for (std::size_t i = 0; i < length; ++i) out += static_cast<char>(pick(256));
    return out;
  }

 private:
  std::mt19937 random_;
  std::vector<std::string> seeds_;
  std::vector<std::string> tokens_;
};

}  // namespace quorvatrine::testing
