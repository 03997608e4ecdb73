// The behaviours of a keyed file that callers rely on, one scenario each.

#include <gtest/gtest.h>

#include "data/memory_file_system.h"
#include "tests/data/data_test_support.h"

namespace talveron::data {
namespace {

using testing::buffer_of;
using testing::expect_sound;
using testing::put_buffer;
using testing::sta_record;
using testing::write_file_set;
using testing::zip_record;

class KeyedFileTest : public ::testing::Test {
 protected:
  MemoryFileSystem fs;
  LastError error;
};

TEST_F(KeyedFileTest, ReadsInEveryKeyOrder) {
  write_file_set(zip_declaration(), fs,
                 {zip_record("SANDY", "UT", "84070"), zip_record("SAN JOSE", "CA", "95101"),
                  zip_record("AUSTIN", "TX", "78701"), zip_record("Austin", "TX", "78702")});
  KeyedFile file(zip_declaration(), fs, error);
  file.open();
  ASSERT_EQ(error.code(), 0);
  file.set(zip::kCityKey);
  std::vector<std::int32_t> order;
  while (!file.eof()) {
    file.next();
    ASSERT_EQ(error.code(), 0);
    order.push_back(file.pointer());
  }
  EXPECT_EQ(order, (std::vector<std::int32_t>{3, 4, 2, 1}));
  file.next();
  EXPECT_EQ(error.code(), error::kRecordNotAvailable);
  EXPECT_EQ(file.pointer(), 1);

  file.set(zip::kZipKey);
  file.previous();
  EXPECT_EQ(file.pointer(), 2);
  EXPECT_EQ(buffer_of(file), zip_record("SAN JOSE", "CA", "95101"));
  expect_sound(file);
}

TEST_F(KeyedFileTest, AddPutDeleteSurviveReopen) {
  write_file_set(zip_declaration(), fs, {});
  {
    KeyedFile file(zip_declaration(), fs, error, {.page_size = 128, .cache_pages = 2});
    file.open();
    ASSERT_EQ(error.code(), 0);
    for (int i = 0; i < 200; ++i) {
      put_buffer(file, zip_record("CITY" + std::to_string(i % 17), "ST", std::to_string(10000 + i)));
      file.add();
      ASSERT_EQ(error.code(), 0) << i;
      EXPECT_EQ(file.pointer(), i + 1);
    }
    expect_sound(file);
    for (int n = 1; n <= 200; n += 3) {
      file.get(n);
      file.delete_record();
      ASSERT_EQ(error.code(), 0);
    }
    file.get(2);
    file.set_field(zip::kCity, "CHANGED");
    file.put();
    ASSERT_EQ(error.code(), 0);
    expect_sound(file);
  }
  KeyedFile file(zip_declaration(), fs, error);
  file.open();
  ASSERT_EQ(error.code(), 0);
  expect_sound(file);
  file.get(2);
  EXPECT_EQ(file.field(zip::kCity), "CHANGED             ");
  file.get(1);
  EXPECT_EQ(error.code(), error::kRecordNotFound);
  EXPECT_EQ(file.check().live_records, 200 - 67);
}

}  // namespace
}  // namespace talveron::data
