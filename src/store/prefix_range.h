#pragma once
// Byte-ordered ranges of texts that share a prefix, for index range queries
// over paths.

#include <string>

namespace quarrion {

// The smallest text greater than every text that starts with prefix: the
// prefix with its last byte below 0xFF incremented (and what follows it
// dropped). Empty when there is none (empty prefix or all 0xFF). Rows below a
// folder key K are those with K <= parentFolder < prefixUpperBound(K).
std::string prefixUpperBound(const std::string& prefix);

}  // namespace quarrion
