#pragma once
// A prompt on one line of the terminal with echo off, for secrets.
#include <string>

namespace terminal {

// Writes `prompt` to out_fd, reads one line from in_fd with echo off (when in_fd is a
// terminal) and ends the line on out_fd. Returns the line without its newline.
// Throws base::Interrupted on Ctrl-C and base::Failure at end of input before any character.
std::string read_masked_line(const std::string& prompt, int in_fd, int out_fd);

}  // namespace terminal
