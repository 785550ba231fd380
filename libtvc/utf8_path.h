// Names are UTF-8 inside every program, whatever the system's code page: they cross into
// std::filesystem, and back, as UTF-8.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tvc {

inline std::filesystem::path utf8_path(std::string_view name) {
  return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

inline std::string utf8_name(const std::filesystem::path& path) {
  const std::u8string name = path.u8string();
  return std::string(name.begin(), name.end());
}

}  // namespace tvc
