// Files of the host through semihosting: the SD card folder and scripts
// (board/port.h). Semihosting opens, reads and writes files, but cannot say
// what a path is: opening a pipe would block the whole machine, a folder
// opens as if it were a file, and links are followed wherever they lead. So
// the two questions of the port are asked of the host's shell (the
// semihosting call SYS_SYSTEM), with the paths passed as quoted arguments
// of a fixed script, never as part of it.
#include <cstdio>
#include <string>

#include "board/port.h"
#include "qemu/board.h"

namespace kexsim {

namespace {

// A word the shell reads back exactly as s.
std::string Quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'') q += "'\\''";
    else q += c;
  }
  return q + "'";
}

// Runs the fixed shell script with the arguments given ($1, $2); its exit
// status, or -1 when the host could not run it.
int HostShell(const char* script, const std::string& a, const std::string* b = nullptr) {
  std::string command = std::string("sh -c ") + Quoted(script) + " kexqemu " + Quoted(a);
  if (b) command += " " + Quoted(*b);
  uint32_t block[2] = {static_cast<uint32_t>(reinterpret_cast<uintptr_t>(command.c_str())),
                       static_cast<uint32_t>(command.size())};
  uintptr_t status = kexqemu::Semihost(0x12, reinterpret_cast<uintptr_t>(block));  // SYS_SYSTEM
  int wait = static_cast<int>(status);
  if (wait == -1 || (wait & 0x7F) != 0) return -1;  // not run, or ended by a signal
  return (wait >> 8) & 0xFF;
}

}  // namespace

HostPathKind HostKindOf(const std::string& path) {
  static const char kScript[] =
      "if [ -d \"$1\" ]; then exit 11; elif [ -f \"$1\" ]; then exit 12; "
      "elif [ -e \"$1\" ] || [ -L \"$1\" ]; then exit 13; else exit 14; fi";
  switch (HostShell(kScript, path)) {
    case 11: return HostPathKind::Folder;
    case 12: return HostPathKind::File;
    case 13: return HostPathKind::Other;
    case 14: return HostPathKind::Missing;
    default: return HostPathKind::Other;  // the host could not tell: nothing is opened
  }
}

bool HostInside(const std::string& folder, const std::string& path) {
  static const char kScript[] =
      "r=$(realpath -e -- \"$1\") && p=$(realpath -e -- \"$2\") || exit 1; "
      "[ \"$r\" = / ] && exit 0; case \"$p\" in \"$r\"|\"$r\"/*) exit 0;; esac; exit 1";
  return HostShell(kScript, folder, &path) == 0;
}

long HostFileSize(std::FILE* fp) {
  long here = std::ftell(fp);
  if (here < 0 || std::fseek(fp, 0, SEEK_END) != 0) return -1;
  long size = std::ftell(fp);
  std::fseek(fp, here, SEEK_SET);
  return size;
}

}  // namespace kexsim
