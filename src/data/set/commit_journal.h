#pragma once
// Putting a set of new files in place as one step. The writer first writes and syncs every new
// file under a temporary name. Then:
//   1. the journal, TALVERON.COMMIT, lists each (temporary, final name) pair; it is written
//      under a temporary name of its own, synced and renamed into place. This rename is the
//      commit point: before it the old files stand, after it the new ones do.
//   2. each temporary is renamed over its final name (each rename durable when it returns);
//   3. the journal is removed.
// A crash or failure after the commit point leaves the journal: whoever next takes the set's
// lock for writing finishes steps 2 and 3 (finish_commit), and a temporary that is no longer
// there has been renamed already. So after any failure or kill the directory holds exactly the
// old files or exactly the new ones. The byte layout of the journal is in docs/file-format.md.

#include <string>
#include <vector>

#include "data/declarations.h"
#include "data/errors.h"
#include "data/fs/file_system.h"

namespace talveron::data {

struct Replacement {
  std::string temporary;
  std::string final_name;
};

// The journal's text for these replacements, with its check line.
std::string encode_journal(const std::vector<Replacement>& replacements);
// false when the text is not a sound journal (the check fails, a line is malformed).
bool decode_journal(const std::string& text, std::vector<Replacement>& out);

// Steps 1 to 3, with journal_temporary the name to write the journal under first. A failure
// before the commit point removes the journal and leaves the temporaries to the caller (who
// removes them); after it, the failure comes with `committed` set: the new files stand and the
// next writer completes what is left.
Status commit_replacements(FileSystem& fs, const FileDecl& decl,
                           const std::vector<Replacement>& replacements,
                           const std::string& journal_temporary, bool& committed);

// Finishes a commit that a journal records, if there is one. kInvalidDataFile when the journal
// itself is damaged (nothing is renamed then).
Status finish_commit(FileSystem& fs, const FileDecl& decl);

// The detail of the kInvalidDataFile that a damaged journal gives.
std::string damaged_journal_text(const FileDecl& decl);

// Whether the set has a journal, that is, a commit to finish.
bool has_journal(FileSystem& fs, const FileDecl& decl);

}  // namespace talveron::data
