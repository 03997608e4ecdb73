/*
 * Creates files under temporary names, then renames them to their final ones. The Temporaries list
 * holds just the names still waiting, so whatever a failure leaves on it can be removed.
 */
#include "data/file_set.h"

#include "data/errors.h"
#include "data/key_file.h"

namespace talveron::data {

int Temporaries::put_in_place() {
  while (!names_.empty()) {
    const std::string& name = names_.front();
    IoStatus s = fs_.rename(name + kTemporarySuffix, name);
    if (!s.ok()) return error_from_errno(s.error);
    // Dropped only after its rename succeeded: if the second of three fails, two names remain for
    // remove_all, which leaves the first file in place.
    names_.erase(names_.begin());
  }
  return error::kNone;
}

void Temporaries::remove_all() {
  for (const std::string& name : names_) fs_.remove(name + kTemporarySuffix);
  names_.clear();
}

int create_temporary(FileSystem& fs, const std::string& name, std::unique_ptr<File>& file) {
  auto opened = fs.open(name + kTemporarySuffix, OpenMode::kCreateTruncate);
  if (!opened.ok()) return error_from_errno(opened.error);
  file = std::move(opened.value);
  return error::kNone;
}

int write_key_temporaries(FileSystem& fs, const FileDecl& decl, KeySetBuilder& keys,
                          int page_size, std::uint64_t stamp, Temporaries& temporaries) {
  for (int key = 0; key < static_cast<int>(decl.keys.size()); ++key) {
    std::string name = key_file_name(decl, key);
    std::unique_ptr<File> file;
    if (int e = create_temporary(fs, name, file)) return e;
    // create_temporary does not register the name. It is added before the keys are written, so a
    // failed write still gets its file removed.
    temporaries.add(name);
    if (int e = keys.write_key_file(key, *file, new_key_header(decl, key, page_size, stamp))) {
      return e;
    }
  }
  return error::kNone;
}

}  // namespace talveron::data
