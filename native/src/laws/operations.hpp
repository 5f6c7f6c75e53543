// The operations of the "laws" module on one law or one system: "fit",
// "orbit", "filter" and "observable", and the shared steps that "transfer"
// uses too.
#pragma once

#include <span>

#include "json.hpp"
#include "laws/readers.hpp"
#include "screen.hpp"

namespace quorvatrine::laws {

LawResult<json::Value> fit_law(const json::Object& arguments);
LawResult<json::Value> check_orbit(const json::Object& arguments);
LawResult<json::Value> filter_law(const json::Object& arguments);
LawResult<json::Value> observe_system(const json::Object& arguments);

// The verdict of a law on a model's own orbit: "status", "scope", "taps"
// and "minimal".
LawResult<json::Object> orbit_verdict(const LawModel& model, std::span<const i128> taps);

// Writes "route" (and "stored_index") for an outcome other than NoLaw and
// answers its law.
theorems::Law write_fit_route(json::Object& answer, const theorems::ScreenOutcome& outcome);

// Whether a key is given: present and not null.
inline bool given(const json::Object& arguments, std::string_view key) { return !arguments[key].is_null(); }

}  // namespace quorvatrine::laws
