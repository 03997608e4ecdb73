#pragma once
// Writing a set of files beside the ones in use and putting them in place: the steps that
// BUILD, CREATE and import share. Every file is written under its name plus ".tmp" and synced;
// the renames that follow are each durable when they return (FileSystem::rename).

#include <cstdint>
#include <string>
#include <vector>

#include "data/declarations.h"
#include "data/file_system.h"
#include "data/key_build.h"

namespace talveron::data {

inline constexpr const char* kTemporarySuffix = ".tmp";

// Temporary files written so far, in the order they are to be renamed. The destructor removes
// whatever has not been put in place.
class Temporaries {
 public:
  explicit Temporaries(FileSystem& fs) : fs_(fs) {}
  ~Temporaries() { remove_all(); }
  Temporaries(const Temporaries&) = delete;
  Temporaries& operator=(const Temporaries&) = delete;

  void add(const std::string& final_name) { names_.push_back(final_name); }
  // Renames each file into place, in order. Returns a layer code; on failure the files not
  // yet renamed stay temporaries (and are removed).
  int put_in_place();
  void remove_all();

 private:
  FileSystem& fs_;
  std::vector<std::string> names_;  // final names
};

// Writes every key file of the records given to keys as a temporary, current with stamp. 40
// when a unique key would get one value twice. Returns a layer code.
int write_key_temporaries(FileSystem& fs, const FileDecl& decl, KeySetBuilder& keys,
                          int page_size, std::uint64_t stamp, Temporaries& temporaries);

// Creates a temporary for name and returns the open file, or a layer code.
int create_temporary(FileSystem& fs, const std::string& name, std::unique_ptr<File>& file);

}  // namespace talveron::data
