/*
 * Builds the shared context, handing both keyed files the same last_error, which is declared
 * before them and so constructed first.
 */
#include "context/program_context.h"

namespace talveron::context {

ProgramContext::ProgramContext(platform::Platform& platform, data::FileSystem& files,
                               data::Options options)
    : zip(data::zip_declaration(), files, last_error, options),
      sta(data::sta_declaration(), files, last_error, options),
      screens(platform) {
  form_message.fill(' ');
}

}  // namespace talveron::context
