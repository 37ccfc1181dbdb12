// Files of the Linux host: the SD card folder and scripts (board/port.h).
#include <sys/stat.h>

#include <climits>
#include <cstdlib>

#include "board/port.h"

namespace kexsim {

// stat follows symbolic links, so when it fails but lstat succeeds the path is a link to nothing,
// which counts as Other rather than Missing.
HostPathKind HostKindOf(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0)
    return lstat(path.c_str(), &st) == 0 ? HostPathKind::Other : HostPathKind::Missing;
  if (S_ISDIR(st.st_mode)) return HostPathKind::Folder;
  if (S_ISREG(st.st_mode)) return HostPathKind::File;
  return HostPathKind::Other;
}

bool HostInside(const std::string& folder, const std::string& path) {
  char root[PATH_MAX], real[PATH_MAX];
  // realpath resolves ".." and symbolic links, so a path is judged by where it really lands; one
  // that cannot be resolved counts as outside.
  if (!realpath(folder.c_str(), root) || !realpath(path.c_str(), real)) return false;
  std::string base = root, r = real;
  // Comparing against base plus "/" keeps a sibling such as /sd2 from passing as inside /sd, while
  // a root of "/" holds every path.
  return base == "/" || r == base || r.compare(0, base.size() + 1, base + "/") == 0;
}

long HostFileSize(std::FILE* fp) {
  struct stat st;
  if (fstat(fileno(fp), &st) != 0) return -1;
  return static_cast<long>(st.st_size);
}

}  // namespace kexsim
