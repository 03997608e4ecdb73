/*
 * Runs two imports from the bundled CSV files, states before ZIP codes, after one look at both
 * targets. The CSV paths are built from data_dir, while the data files are reached through fs.
 */
#include "tools/talveron-db/init.h"

#include <cerrno>
#include <vector>

#include "data/declarations.h"
#include "tools/talveron-db/bundled_data.h"
#include "tools/talveron-db/file_columns.h"
#include "tools/talveron-db/import.h"
#include "tools/talveron-db/tool_error.h"

namespace talveron::dbtool {
namespace {

// "TALVERON.DAT", "TALVERON.DAT and STATES.DAT": the data files already there.
std::string existing_data_files(IoMeter& fs) {
  std::vector<std::string> names;
  for (const data::FileDecl* decl : {&data::zip_declaration(), &data::sta_declaration()}) {
    const std::string name(decl->name);
    // Only ENOENT counts as absent: a file that is there but cannot be opened, for lack of
    // permission say, is listed too and stops init.
    if (fs.open(name, data::OpenMode::kReadOnly).status.system_error() != ENOENT) {
      names.push_back(name);
    }
  }
  return names.empty() ? "" : names.size() == 1 ? names[0] : names[0] + " and " + names[1];
}

}  // namespace

void init_directory(IoMeter& fs, const std::string& data_dir, bool replace, std::ostream& out,
                    std::ostream& err, Progress& progress) {
  // Both files are looked for before the first import; import_file's own check of TALVERON.DAT
  // would come only after STATES.DAT was made.
  if (!replace) {
    const std::string existing = existing_data_files(fs);
    if (!existing.empty()) {
      throw ToolError("init: the directory already holds " + existing +
                      " (use --replace to make both anew from the bundled data)");
    }
  }
  const ImportOptions options{replace, false, false};
  import_file(fs, file_columns(Which::kStates), data_dir + "/" + kBundledStates, options, out, err,
              progress);
  import_file(fs, file_columns(Which::kZips), data_dir + "/" + kBundledZips, options, out, err,
              progress);
}

}  // namespace talveron::dbtool
