/*
 * Pairs each data file's declaration with its CSV columns; both pairs are built once, on first
 * use, so the references handed out stay valid from call to call.
 */
#include "tools/talveron-db/file_columns.h"

namespace talveron::dbtool {
namespace {

constexpr Column kZipColumns[] = {
    {"city", data::zip::kCity}, {"state", data::zip::kState}, {"zip", data::zip::kZip}};
constexpr Column kStateColumns[] = {{"abb", data::sta::kAbb}, {"name", data::sta::kStateName}};

}  // namespace

const FileColumns& file_columns(Which which) {
  static const FileColumns zips{data::zip_declaration(), kZipColumns};
  static const FileColumns states{data::sta_declaration(), kStateColumns};
  return which == Which::kZips ? zips : states;
}

}  // namespace talveron::dbtool
