#pragma once
// The declaration as it is stored in the files: a canonical text that names the prefix, the
// record length, every field and every key, so that a file written for another layout can be
// recognised and the difference described in plain words.
//
//   prefix ZIP
//   record 27
//   field CITY 0 20                     (name, offset, width)
//   key STATEKEY duplicates STATE CITY ZIP   (name, unique|duplicates, component fields)

#include <optional>
#include <string>
#include <string_view>

#include "data/declarations.h"

namespace talveron::data {

std::string layout_signature(const FileDecl& decl);

// What a key file stores of its key: "STATEKEY duplicates STATE 20 2 CITY 0 20 ZIP 22 5".
std::string key_signature(const FileDecl& decl, int key);

// Compares a stored layout with the declaration: an empty text when they agree, otherwise the
// first difference, such as "record length is 23 bytes, the program expects 27", with the
// control characters of the stored words escaped (data::printable). nullopt when the stored
// text cannot be read as a layout at all.
std::optional<std::string> describe_layout_difference(const FileDecl& decl,
                                                      std::string_view stored);

}  // namespace talveron::data
