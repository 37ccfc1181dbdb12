// Files through POSIX calls, for boards whose programs have them: the host
// (Linux) and the browser (a memory file system the page fills). The SD card
// folder and scripts (board/port.h).
#include <sys/stat.h>

#include <cstdlib>

#include "board/port.h"

namespace kexsim {

HostPathKind HostKindOf(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0)
    return lstat(path.c_str(), &st) == 0 ? HostPathKind::Other : HostPathKind::Missing;
  if (S_ISDIR(st.st_mode)) return HostPathKind::Folder;
  if (S_ISREG(st.st_mode)) return HostPathKind::File;
  return HostPathKind::Other;
}

namespace {

// Real paths from realpath's own allocation: two PATH_MAX buffers would make
// a frame larger than a small board's stack guard.
std::string RealPath(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (!real) return std::string();
  std::string result = real;
  std::free(real);
  return result;
}

}  // namespace

bool HostInside(const std::string& folder, const std::string& path) {
  const std::string base = RealPath(folder), r = RealPath(path);
  if (base.empty() || r.empty()) return false;
  return base == "/" || r == base || r.compare(0, base.size() + 1, base + "/") == 0;
}

long HostFileSize(std::FILE* fp) {
  struct stat st;
  if (fstat(fileno(fp), &st) != 0) return -1;
  return static_cast<long>(st.st_size);
}

}  // namespace kexsim
