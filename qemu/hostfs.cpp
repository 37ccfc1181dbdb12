// The SD card folder through semihosting: the host opens the files for the
// board. Semihosting has no directory listing or status call, so a folder
// counts as present when the host can open it, and links inside the card
// folder are not resolved (paths never hold ".." parts here).
#include <cstdio>

#include "platform/mqx_io.h"
#include "board/services.h"

namespace kexsim {

bool HostFolderExists(const std::string& folder) {
  if (folder.empty()) return false;
  std::FILE* f = std::fopen(folder.c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

bool HostCardPath(const std::string& folder, const std::string& joined_parts, bool must_exist,
                  std::string* host, _mqx_int* err) {
  if (!HostFolderExists(folder)) {
    *err = MFS_NOT_A_DOS_DISK;
    return false;
  }
  std::string path = folder + joined_parts;
  if (must_exist) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
      *err = MFS_FILE_NOT_FOUND;
      return false;
    }
    std::fclose(f);
  }
  *host = path;
  return true;
}

bool HostIsNotRegularFile(const std::string&) { return false; }

long HostFileSize(std::FILE* fp) {
  long here = std::ftell(fp);
  if (here < 0 || std::fseek(fp, 0, SEEK_END) != 0) return -1;
  long size = std::ftell(fp);
  std::fseek(fp, here, SEEK_SET);
  return size;
}

}  // namespace kexsim
