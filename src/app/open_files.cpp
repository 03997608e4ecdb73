#include "app/open_files.h"

#include <new>
#include <string>

#include "context/stop_window.h"
#include "platform/platform.h"
#include "screen/text.h"

namespace talveron::app {
namespace {

// What a user can do about a file that cannot be opened, created or rebuilt, for stderr once
// the program has ended from the stop window, after the failure's detail (which names the file
// and the operation); empty when there is nothing to say beyond the error.
std::string hint_for(data::ErrorCode code, std::string_view name) {
  const std::string file(name);
  if (code == data::error::kNoCreateAttribute) {
    return "there is no " + file +
           " where Talveron started: `talveron-db init` there makes it from the bundled ZIP " +
           "codes, or `talveron-db import zips FILE.csv` from a file of your own";
  }
  if (code == data::error::kInvalidKeyFile) {
    return "`talveron-db repair` here mends it (or `talveron-db rebuild` makes the key files of " +
           file + " anew)";
  }
  if (code == data::error::kInvalidDataFile) {
    return "`talveron-db repair` here mends " + file +
           " and keeps every record it can, or says which files hold which version of them";
  }
  if (code == data::error::kFileOpenedReadOnly || code == data::error::kAccessDenied) {
    return "Talveron writes to " + file + " and its key files: check the permissions of the " +
           "files and the directory";
  }
  if (code == data::error::kFileInUse) {
    return "another Talveron or talveron-db is using these files: try again when it has ended";
  }
  if (code == data::error::kDiskFull) {
    return "the disk is full: make room and start Talveron again";
  }
  return {};
}

// The key file a failure names: its detail starts with the name ("TALVERON.ZIPKEY: page 7 is
// damaged"), one of the data file's set (the data file's stem and a dot); empty when it names
// none.
std::string key_file_named(const data::Status& failure, std::string_view data_name) {
  const std::string& detail = failure.detail();
  const std::string_view stem = data_name.substr(0, data_name.find('.') + 1);
  const std::size_t end = detail.find(": ");
  if (end == std::string::npos || detail.compare(0, stem.size(), stem) != 0) return {};
  const std::string named = detail.substr(0, end);
  return named.find(' ') == std::string::npos ? named : std::string();
}

// What the key line says for a failure at start-up, where the stop window offers no way on:
// what to do instead; empty where ending the program is all there is to say.
std::string advice_for(const data::Status& failure, std::string_view name) {
  const std::string file(name);
  if (failure.code() == data::error::kNoCreateAttribute) {
    return "No " + file + " here: Esc, then run talveron-db init";
  }
  if (failure.code() == data::error::kInvalidKeyFile) {
    const std::string key_file = key_file_named(failure, name);
    return (key_file.empty() ? "A key file of " + file : key_file) +
           " is damaged: Esc, then run talveron-db repair";
  }
  if (failure.code() == data::error::kInvalidDataFile) {
    return file + " needs repair: Esc, then run talveron-db repair";
  }
  return {};
}

// Shows the stop window with the message for as long as the user chooses to continue: the only
// way on is to end the program there.
[[noreturn]] void stop_for_good(context::ProgramContext& ctx, const std::string& message,
                                const data::Status& failure, std::string_view name) {
  const std::string hint = hint_for(failure.code(), name);
  const std::string advice = advice_for(failure, name);
  for (;;) {
    context::stop(ctx, message, failure.detail(), hint,
                  {.enter_continues = false, .advice = advice});
  }
}

std::string failure(std::string_view what, std::string_view name, std::string_view error) {
  return text::concat({what, " ", name, " - Error: ", error});
}

// Does the work of opening a file; running out of memory there (a rebuild sorts in up to
// 24 MiB) ends the program, saying on stderr, once the terminal is back, what it was doing. By
// the time the handler runs, the work has unwound and the memory it held is free again.
template <typename Work>
void ending_if_out_of_memory(std::string_view doing, Work work) {
  try {
    work();
  } catch (const std::bad_alloc&) {
    throw platform::ProgramExit{kStatusOutOfMemory, 0,
                                text::concat({"talveron: out of memory while ", doing, "\n"})};
  }
}

}  // namespace

void g_openfiles(context::ProgramContext& ctx) {
  g_openfiles2(ctx, ctx.zip);
  g_openfiles2(ctx, ctx.sta);
  ctx.screens.blank();
}

void g_openfiles2(context::ProgramContext& ctx, data::KeyedFile& file) {
  screen::Screens& screens = ctx.screens;
  const std::string name = text::clip(text::fit(file.declared_name(), 64));

  ending_if_out_of_memory(text::concat({"opening ", name}), [&] { file.open(); });
  if (!ctx.last_error.failed()) return;

  const data::ErrorCode code = ctx.last_error.code();
  if (code == data::error::kKeyFileMustBeRebuilt) {
    screens.set_hue(0, 7);
    screens.show(25, 1, text::center(text::concat({"REBUILDING KEY FILES FOR ", name}), 80));
    screens.flush();  // seen while a large file is rebuilt
    ending_if_out_of_memory(text::concat({"rebuilding the key files of ", name}),
                            [&] { file.build(); });
    if (ctx.last_error.failed()) {
      stop_for_good(ctx, failure("Cannot Build", name, ctx.last_error.text()),
                    ctx.last_error.status(), name);
    }
    screens.set_hue(7, 0);
    screens.blank(25, 1, 1, 80);
  } else if (code == data::error::kFileNotFound) {
    ending_if_out_of_memory(text::concat({"creating ", name}), [&] { file.create(); });
    if (ctx.last_error.failed()) {
      stop_for_good(ctx, failure("Cannot Create", name, ctx.last_error.text()),
                    ctx.last_error.status(), name);
    }
  } else {
    stop_for_good(ctx, failure("Cannot Open", name, ctx.last_error.text()), ctx.last_error.status(),
                  name);
  }
}

}  // namespace talveron::app
