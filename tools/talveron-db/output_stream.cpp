/*
 * Gathers output in a 64 KiB buffer and hands it to the descriptor when room runs out, on a flush
 * and at destruction. Every path ends in write_out(), which keeps the first errno other than EINTR
 * in failure_ and from then on writes nothing. The free functions find that errno through the
 * stream's rdbuf(), which tells a closed pipe from other failures.
 */
#include "tools/talveron-db/output_stream.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/talveron-db/tool_error.h"

namespace talveron::dbtool {
namespace {

constexpr std::size_t kBufferSize = std::size_t{64} << 10;

}  // namespace

DescriptorBuffer::DescriptorBuffer(int fd) : fd_(fd), buffer_(kBufferSize) {
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

DescriptorBuffer::~DescriptorBuffer() { write_buffered(); }

bool DescriptorBuffer::write_out(const char* data, std::size_t size) {
  // A write may take only part of the data, so the loop goes on with the rest; EINTR just repeats
  // the call.
  while (size > 0 && failure_ == 0) {
    const ssize_t n = ::write(fd_, data, size);
    if (n < 0) {
      if (errno != EINTR) failure_ = errno;
      continue;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return failure_ == 0;
}

bool DescriptorBuffer::write_buffered() {
  const bool written = write_out(pbase(), static_cast<std::size_t>(pptr() - pbase()));
  // Empties the buffer even after a failure, dropping what was not written.
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return written;
}

DescriptorBuffer::int_type DescriptorBuffer::overflow(int_type c) {
  if (!write_buffered()) return traits_type::eof();
  // With eof there is no character to store, and not_eof() turns it into a value that means
  // success.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

// A piece larger than the buffer goes out at once, after what the buffer holds.
std::streamsize DescriptorBuffer::xsputn(const char* s, std::streamsize n) {
  const auto size = static_cast<std::size_t>(n);
  if (size <= static_cast<std::size_t>(epptr() - pptr())) {
    std::memcpy(pptr(), s, size);
    pbump(static_cast<int>(n));
    return n;
  }
  // What is held goes first, to keep the bytes in order: with 65000 of 65536 bytes used, a piece
  // of 1000 causes a write and is then copied to the start.
  if (!write_buffered()) return 0;
  if (size < buffer_.size()) {
    std::memcpy(pptr(), s, size);
    pbump(static_cast<int>(n));
    return n;
  }
  return write_out(s, size) ? n : 0;
}

int DescriptorBuffer::sync() { return write_buffered() ? 0 : -1; }

std::string write_failure_text(const std::ostream& out) {
  const auto* buffer = dynamic_cast<const DescriptorBuffer*>(out.rdbuf());
  if (buffer == nullptr || buffer->failure() == 0) return "";
  return std::string(": ") + std::strerror(buffer->failure());
}

bool reader_gone(const std::ostream& out) {
  const auto* buffer = dynamic_cast<const DescriptorBuffer*>(out.rdbuf());
  return buffer != nullptr && buffer->failure() == EPIPE;
}

void finish_output(std::ostream& out, const std::string& what) {
  if (out.flush()) return;
  if (reader_gone(out)) throw ReaderGone();
  throw ToolError(what + write_failure_text(out));
}

}  // namespace talveron::dbtool
