/*
 * Computes a prefix's exclusive upper bound by working back from its last byte.
 */
#include "store/prefix_range.h"

namespace quarrion {

std::string prefixUpperBound(const std::string& prefix) {
    std::string bound = prefix;
    while (!bound.empty()) {
        // Unsigned, or 0xFF could read as -1 and pass the test below.
        const unsigned char last = static_cast<unsigned char>(bound.back());
        if (last < 0xFF) {
            bound.back() = static_cast<char>(last + 1);
            return bound;
        }
        // 0xFF cannot grow, so the byte before it does: "a\xFF" gives "b".
        bound.pop_back();
    }
    return bound;
}

}  // namespace quarrion
