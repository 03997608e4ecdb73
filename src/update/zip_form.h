#pragma once
// UPD_ZIP: the one place where ZIP records are added, changed and deleted.

namespace talveron::context {
struct ProgramContext;
}

namespace talveron::update {

// The form over the calling list. ACTION on entry: 1 add the record buffer as a new record, 2
// write it back over the file's current record, 3 delete the current record (after Enter at
// the confirmation). ACTION is 0 when the write was made, or failed and the user chose to go on
// in the stop window; it is unchanged when the user left the form without a write. The record
// buffer holds what the fields last stored; FORM_MESSAGE keeps the request's message.
void upd_zip(context::ProgramContext& ctx);

}  // namespace talveron::update
