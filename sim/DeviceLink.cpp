/*
 * Publishes a symlink to a target on construction and takes it down on destruction, provided it
 * still leads to that same target.
 */
#include "sim/DeviceLink.h"

#include <unistd.h>

#include <system_error>

namespace tavio::sim {

namespace fs = std::filesystem;

DeviceLink::DeviceLink(fs::path link, std::string target)
    : link_(std::move(link)), target_(std::move(target)) {
  if (link_.has_parent_path()) {
    fs::create_directories(link_.parent_path());
  }
  // A new link renamed over the old one: whoever looks finds either.
  fs::path temporary = link_;
  // The process id keeps two simulators that claim the same link from sharing a temporary name.
  temporary += ".new" + std::to_string(::getpid());
  std::error_code ignored;
  fs::remove(temporary, ignored);
  fs::create_symlink(target_, temporary);
  fs::rename(temporary, link_);
}

DeviceLink::~DeviceLink() {
  std::error_code error;
  if (fs::read_symlink(link_, error) == target_ && !error) {
    fs::remove(link_, error);
  }
}

}  // namespace tavio::sim
