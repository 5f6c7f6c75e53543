// The verifier's canonical parse and the native program's JSON parse and
// response rendering, each against SHA-256 of the same bytes.
#include <array>

#include "ratio_report.hpp"

namespace {

using quorvatrine::bench::Comparison;

constexpr std::array COMPARISONS{
    Comparison{"wire::parse / SHA-256, 1 KiB", "wire_parse/1024", "sha256/1024", 0},
    Comparison{"wire::parse / SHA-256, 64 KiB", "wire_parse/65536", "sha256/65536", 3},
    Comparison{"wire::parse / SHA-256, 1 MiB", "wire_parse/1048576", "sha256/1048576", 3},
    Comparison{"native json::parse / SHA-256, 256 KiB request", "native_json_parse", "native_request_sha256", 4},
    Comparison{"native response::render / SHA-256, 256 KiB line", "native_json_render", "native_answer_sha256", 4},
};

}  // namespace

int main(int argc, char** argv) { return quorvatrine::bench::run_with_ratios(argc, argv, COMPARISONS); }
