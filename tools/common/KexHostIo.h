// Host side of the resource library for programs without the simulated
// board (kxrc, kxrdump, resource tests, fuzzing, benchmarks): the RTOS file
// calls over host files and memory blocks, and the resource manager's two
// links into the GUI, which here only record what happened.
#ifndef KEX_TOOLS_COMMON_KEXHOSTIO_H
#define KEX_TOOLS_COMMON_KEXHOSTIO_H

#include <stddef.h>
#include <stdint.h>
#include <string>
#include <vector>

// The one file system of the host backend. A KexFile name is resolved
// against it: "h:" followed by the name, which is a host path (relative to
// the working directory, or absolute).
#define KEX_HOST_FS_NAME "h:"

// Makes the name (as given to KexFile::Open) open a read-only view of a
// memory block instead of a host file, until cleared with a null block. The
// block must outlive the handles opened on it.
void KexHostSetMemoryFile(const char* pName, const void* pData, size_t Size);

// Whether the RTOS reports a mounted file system (true by default); lets
// tests see KexFile fail without one.
void KexHostSetFileSystemMounted(bool Mounted);

// Every call the backend received, as text ("fopen h:x rb", "fseek 2 -4",
// ...), for tests of the file wrapper; cleared by the caller.
std::vector<std::string>& KexHostIoLog();

// Change messages (PM_LANGUAGE_CHANGE, PM_RESOURCE_CHANGE) the resource
// manager posted, in order.
std::vector<uint16_t>& KexHostPostedChanges();

#endif  // KEX_TOOLS_COMMON_KEXHOSTIO_H
