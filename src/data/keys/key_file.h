#pragma once
// The key file header and names. A key file is a 512-byte header (padded to one page when pages
// are larger), then pages 1, 2, ... of the B+tree (key_page.h). The byte layout is in
// docs/file-format.md, "Key file header".

#include <cstdint>
#include <string>
#include <vector>

#include "data/declarations.h"

namespace talveron::data {

inline constexpr int kKeyHeaderSize = 512;
inline constexpr int kMaxTreeHeight = 48;

// The shape of a tree: what the header records and an update changes.
struct TreeMeta {
  std::uint32_t root = 0;
  std::uint32_t height = 0;      // levels; a lone root leaf is height 1
  std::uint32_t page_count = 0;  // the file holds pages 1 to page_count
  std::uint32_t free_head = 0;   // first free page, 0 when none
  std::uint64_t entry_count = 0;
};

struct KeyFileHeader {
  int page_size = 0;
  std::uint64_t stamp = 0;    // the data file's stamp when the key file was last made current
  std::uint32_t session = 0;  // and its session number (data_file.h); 0: not known
  TreeMeta meta;
  int key_length = 0;     // L
  int record_length = 0;  // R: every entry carries its record
  bool unique = false;
  std::string signature;  // key_signature() of the key it indexes
};

// "TALVERON.DAT", "CITYKEY" -> "TALVERON.CITYKEY".
std::string key_file_name(const FileDecl& decl, int key);

// Where page 1 begins: the header, padded to a whole page when pages are larger than it.
std::uint64_t key_pages_offset(int page_size);

std::vector<std::uint8_t> encode_key_header(const KeyFileHeader& header);
// false when the bytes are not a sound key file header (magic, version, CRC, sizes).
// Entries are key_length + 4 + record_length bytes (key_page.h).
bool decode_key_header(const std::uint8_t* bytes, std::size_t length, KeyFileHeader& out);

}  // namespace talveron::data
