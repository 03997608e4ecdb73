#pragma once
// How the CSV columns of each data file map to its record fields.

#include <span>
#include <string_view>

#include "data/declarations.h"
#include "tools/talveron-db/command_line.h"

namespace talveron::dbtool {

struct Column {
  std::string_view header;  // the column's name in the CSV header row, lower case
  int field;                // the record field it fills
};

struct FileColumns {
  const data::FileDecl& decl;
  std::span<const Column> columns;  // in the order an export writes them
};

// TALVERON.DAT: city,state,zip. STATES.DAT: abb,name.
const FileColumns& file_columns(Which which);

}  // namespace talveron::dbtool
