// The ways of computing the CRC-32C: each gives the table's values, whatever the length, the
// alignment and the value it continues from.

#include "data/crc32.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace talveron::data {
namespace {

constexpr CrcMethod kMethods[] = {CrcMethod::kTable, CrcMethod::kInstruction,
                                  CrcMethod::kThreeChains};

TEST(CrcMethods, GiveTheCheckValue) {
  const std::string text = "123456789";
  for (CrcMethod method : kMethods) {
    if (!crc_method_available(method)) continue;
    EXPECT_EQ(crc32c_by(method, {reinterpret_cast<const std::uint8_t*>(text.data()), 9}),
              0xE3069283u)
        << static_cast<int>(method);
  }
}

// The methods of the processor's instructions, each held to the table.
class CrcInstructions : public ::testing::TestWithParam<CrcMethod> {
 protected:
  void SetUp() override {
    if (!crc_method_available(GetParam())) GTEST_SKIP() << "this processor lacks it";
  }
};

// Every length up to past two key pages: the buffers of one chain, of three parts of every
// length, of several rounds of the longest parts, each with every rest of a few bytes after
// them; at random alignments, from random values (as when a page's CRC goes on past a gap).
TEST_P(CrcInstructions, GiveTheTablesValues) {
  constexpr std::size_t kLongest = 9000;
  std::mt19937 random(20240611);
  std::vector<std::uint8_t> bytes(kLongest + 8);
  for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random());
  for (std::size_t length = 0; length <= kLongest; ++length) {
    const std::size_t offset = random() % 8;
    const std::uint32_t from = static_cast<std::uint32_t>(random());
    const std::span<const std::uint8_t> part(bytes.data() + offset, length);
    ASSERT_EQ(crc32c_by(GetParam(), part, from), crc32c_by(CrcMethod::kTable, part, from))
        << length << " bytes at offset " << offset;
  }
}

INSTANTIATE_TEST_SUITE_P(Methods, CrcInstructions,
                         ::testing::Values(CrcMethod::kInstruction, CrcMethod::kThreeChains),
                         [](const ::testing::TestParamInfo<CrcMethod>& method) {
                           return method.param == CrcMethod::kInstruction ? "OneChain"
                                                                          : "ThreeChains";
                         });

}  // namespace
}  // namespace talveron::data
