#pragma once
// Raised by file readers when a file cannot be opened or read; caught as runtime errors.
#include <boost/filesystem/path.hpp>

#include <stdexcept>

namespace Vyk {

struct file_open_error : std::runtime_error {
  explicit file_open_error(const boost::filesystem::path& file)
      : std::runtime_error("cannot open " + file.string()), path(file) {}

  boost::filesystem::path path;
};

struct file_read_error : std::runtime_error {
  explicit file_read_error(const boost::filesystem::path& file)
      : std::runtime_error("cannot read from " + file.string()), path(file) {}

  boost::filesystem::path path;
};

}  // namespace Vyk
