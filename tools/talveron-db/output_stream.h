#pragma once
// The tool's standard output: a stream buffer straight onto a descriptor, written in large
// pieces, that keeps the reason a write failed, so that the message names it ("writing the
// export failed: No space left on device") where a failed std::cout only says that it failed.

#include <cstddef>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace talveron::dbtool {

class DescriptorBuffer : public std::streambuf {
 public:
  explicit DescriptorBuffer(int fd);
  ~DescriptorBuffer() override;  // writes out what is left, if it can
  DescriptorBuffer(const DescriptorBuffer&) = delete;
  DescriptorBuffer& operator=(const DescriptorBuffer&) = delete;

  // The errno of the write that failed; 0 while none has. Once one has, nothing more is written.
  int failure() const { return failure_; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  bool write_out(const char* data, std::size_t size);
  bool write_buffered();

  int fd_;
  int failure_ = 0;
  std::vector<char> buffer_;
};

// ": No space left on device" when out writes into a DescriptorBuffer whose write failed;
// empty otherwise.
std::string write_failure_text(const std::ostream& out);

// Whether out writes into a DescriptorBuffer whose reader has gone: a write failed with EPIPE
// (SIGPIPE being ignored), as one into `| head` does once head has read its lines.
bool reader_gone(const std::ostream& out);

// Thrown where a command finds that the reader of its standard output has gone: it stops there,
// and the tool ends without a message, as SIGPIPE ends a process (cli.h).
struct ReaderGone {};

// Flushes out. When that fails: ReaderGone if the reader has gone, else a ToolError of what
// with the reason ("writing the export failed: No space left on device").
void finish_output(std::ostream& out, const std::string& what);

}  // namespace talveron::dbtool
