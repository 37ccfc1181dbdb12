// The SD card folder on the Linux host's file system.
#include <sys/stat.h>

#include <climits>
#include <cstdlib>

#include "board/services.h"
#include "platform/mqx_io.h"

namespace kexsim {

bool HostFolderExists(const std::string& folder) {
  struct stat st;
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool HostCardPath(const std::string& folder, const std::string& joined_parts, bool must_exist,
                  std::string* host, _mqx_int* err) {
  char root[PATH_MAX];
  if (!realpath(folder.c_str(), root)) {
    *err = MFS_NOT_A_DOS_DISK;
    return false;
  }
  std::string joined = root + joined_parts;
  std::string check = joined;
  if (!must_exist) {
    struct stat st;
    if (lstat(joined.c_str(), &st) != 0) check = joined.substr(0, joined.rfind('/'));
  }
  // Links are followed: the real location must lie inside the folder.
  char real[PATH_MAX];
  if (!realpath(check.c_str(), real)) {
    *err = must_exist ? MFS_FILE_NOT_FOUND : MFS_PATH_NOT_FOUND;
    return false;
  }
  std::string r = real, base = root;
  if (r != base && r.compare(0, base.size() + 1, base + "/") != 0) {
    *err = MFS_ACCESS_DENIED;
    return false;
  }
  *host = check == joined ? r : joined;
  return true;
}

bool HostIsNotRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

long HostFileSize(std::FILE* fp) {
  struct stat st;
  if (fstat(fileno(fp), &st) != 0) return -1;
  return static_cast<long>(st.st_size);
}

}  // namespace kexsim
