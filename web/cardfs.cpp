// The SD card folder of the browser board: a folder of the program's memory
// file system that the page fills (resources.kxr, fetched with the page).
// The page makes no links there; one found on the way is refused all the
// same, so that a path never leads out of the folder.
#include <sys/stat.h>

#include "board/services.h"
#include "platform/mqx_io.h"

namespace kexsim {

bool HostFolderExists(const std::string& folder) {
  struct stat st;
  return !folder.empty() && stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool HostCardPath(const std::string& folder, const std::string& joined_parts, bool must_exist,
                  std::string* host, _mqx_int* err) {
  if (!HostFolderExists(folder)) {
    *err = MFS_NOT_A_DOS_DISK;
    return false;
  }
  // Every part on the way, and the file itself when it exists, must be what
  // it says: no link anywhere.
  std::string path = folder;
  size_t at = 0;
  while (at < joined_parts.size()) {
    size_t next = joined_parts.find('/', at + 1);
    if (next == std::string::npos) next = joined_parts.size();
    path += joined_parts.substr(at, next - at);
    at = next;
    const bool last = at >= joined_parts.size();
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
      if (last && !must_exist) break;  // a file to be made in a folder that exists
      *err = last ? MFS_FILE_NOT_FOUND : MFS_PATH_NOT_FOUND;
      return false;
    }
    if (S_ISLNK(st.st_mode)) {
      *err = MFS_ACCESS_DENIED;
      return false;
    }
    if (!last && !S_ISDIR(st.st_mode)) {
      *err = MFS_PATH_NOT_FOUND;
      return false;
    }
  }
  *host = path;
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
