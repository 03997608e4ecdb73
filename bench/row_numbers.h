#pragma once
// What each side of the bench reads, for the check that all of them read the same rows.

#include <cstdint>
#include <vector>

namespace talveron::bench {

// The record numbers of the rows a read went through, in order. The caller keeps one for many
// reads, so that filling it costs no allocation once it has grown.
using RowNumbers = std::vector<std::int64_t>;

}  // namespace talveron::bench
