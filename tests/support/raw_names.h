#pragma once
// POSIX names whose bytes are no UTF-8, which Qt cannot name: a folder's
// entries as the file system holds them, and a folder removed whole where
// QTemporaryDir would leave such entries behind.

#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>

#include <QString>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "files/path_bytes.h"

namespace updater::test {

// The entries' names as bytes, sorted.
inline std::vector<std::string> EntryBytesOf(const QString& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(PathBytes(folder).c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

inline void RemoveTree(const QString& folder) {
  nftw(
      PathBytes(folder).c_str(),
      [](const char* path, const struct stat*, int, FTW*) { return std::remove(path); }, 16,
      FTW_DEPTH | FTW_PHYS);
}

}  // namespace updater::test
