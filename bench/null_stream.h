#pragma once
// A stream that takes every line and keeps none: benchmarks measure the work, not the
// printing. (A stream without a buffer would fail each write, which the console takes for
// a closed output.)
#include <ostream>
#include <streambuf>

namespace bench {

inline std::ostream& null_stream() {
  struct Discard : std::streambuf {
    int overflow(int c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
  };
  static Discard buffer;
  static std::ostream sink(&buffer);
  return sink;
}

}  // namespace bench
