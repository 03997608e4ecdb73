#pragma once
// The import writer: a new file set written whole, beside the old one, and put in its place in
// one step.

#include <memory>
#include <string_view>

#include "data/declarations.h"
#include "data/errors.h"
#include "data/fs/file_system.h"
#include "data/fs/serialized_file_system.h"
#include "data/keyed_file.h"

namespace talveron::data {

// Writes a complete new data file with its key files under temporary names, for import, and
// puts them in place only on commit(); until then the directory is as it was. It holds the
// set's lock for writing from begin() (kFileInUse when another process holds it) to the end.
// After a failure every later call returns the same failure. It sorts and writes the keys at
// once, each on a thread of its own, while its own thread writes the data file: `calls` says
// what fs takes from several threads at once.
class FileSetWriter {
 public:
  FileSetWriter(const FileDecl& decl, FileSystem& fs, Options options = {},
                FileCalls calls = FileCalls::kOneAtATime);
  ~FileSetWriter();  // removes the temporaries unless commit() succeeded
  FileSetWriter(const FileSetWriter&) = delete;
  FileSetWriter& operator=(const FileSetWriter&) = delete;

  Status begin();
  // Takes record_length bytes; record numbers follow the calls' order.
  Status append(std::string_view record);
  // Builds the keys (kCreatesDuplicateKey on a unique key with equal values), syncs, and puts
  // the new files in place of any old ones in one step.
  Status commit();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace talveron::data
