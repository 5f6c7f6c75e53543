// The frequency-key operation of "core_ops": "sparse_frequency" validates a
// list of sparse prime-power keys, names the first two keys that are equal,
// and answers the product of every key in the list.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "core_ops/errors.hpp"
#include "json.hpp"
#include "sparse_frequency.hpp"

namespace quorvatrine::core_ops {

// The number of terms of all keys together, which sizes the product
// buffers; a sum beyond a machine word is an internal fault.
std::size_t total_key_terms(std::span<const std::vector<sparse_frequency::FrequencyTerm>> keys);

OperationResult sparse_frequency(const json::Object& arguments);

}  // namespace quorvatrine::core_ops
