// The I/O calls of every board: devices and handles, the I2C channel, the
// SD card stack ("esdhc:", "sdcard:", "pm:", "a:") over a host folder,
// lightweight GPIO and the file-system error texts.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "board/services.h"
#include "board/devices.h"

// The board's SD card driver record: only its address matters.
struct sdcard_init_struct {
  const char* name;
};
// _io_sdcard_install compares the init pointer it receives with the address of this object, so a
// record with the same name at another address is refused.
extern "C" const SDCARD_INIT_STRUCT _bsp_sdcard0_init = {"esdhc0 SD card"};

// Tags both installed devices and open handles. Esdhc and I2c are present from power-up; Sdcard,
// PartMgr and FsRoot are layered by the install calls; FsFile is an open file on the card; FsInfo
// marks the object that _io_get_first_valid_fs returns.
enum class Kind { Esdhc, I2c, Sdcard, PartMgr, FsRoot, FsFile, FsInfo };

// The object behind MQX_FILE_PTR. Each live one is in Devices::Io::handles, and ValidHandle
// recognises a handle only that way. error is sticky: for a file-system root it holds the mount
// state at open time, and for a card file the fault that stopped it.
struct mqx_file {
  Kind kind;
  std::string device;  // "a:", "pm:", ...
  _mqx_int error = 0;
  // I2C channel
  uint8_t dest = 0;
  // Only stored by IO_IOCTL_I2C_SET_RX_REQUEST; reads take their length from the byte count passed
  // to _io_read.
  int32_t rx_request = 0;
  uint32_t baud = 0;
  // Bytes written but not yet flushed. _io_fflush sends them, and IO_IOCTL_I2C_STOP drops them.
  std::vector<uint8_t> tx;
  // files
  FILE* fp = nullptr;
  // The card's generation when the file was opened. CardFileUsable refuses the handle once the
  // generation differs, so an open file survives neither pulling the card nor putting it back.
  uint64_t card_generation = 0;
};

namespace kexsim {

namespace {
constexpr _mqx_int kErrNoDevice = 0x0A01;       // no device of that name
constexpr _mqx_int kErrDeviceExists = 0x0A02;   // name already installed
constexpr _mqx_int kErrDeviceBusy = 0x0A03;     // open handles or layered devices
constexpr _mqx_int kErrInvalidIoctl = 0x0A04;   // command not known by the device
constexpr _mqx_int kErrInvalidHandle = 0x0A05;  // null, closed or foreign handle
// The price of one bus byte. A transfer of n bytes waits (1 + n) * 90 us of virtual time, the
// extra byte being the address: reading 6 bytes costs 630 us.
constexpr uint64_t kI2cByteUs = 90;             // 9 bit times at 100 kHz
}  // namespace

// One installed device. over is the open handle it was layered on; while the entry exists,
// LayeredOver keeps that handle from being closed.
struct DevEntry {
  Kind kind;
  mqx_file* over = nullptr;  // the handle a layered device was installed over
  _mqx_uint partition = 0;   // for file systems: 0 = the whole device
  // Created only for FsRoot and owned by the entry, so it goes away with an uninstall. It is never
  // in the handle set.
  std::unique_ptr<mqx_file> info;  // the file-system object of _io_get_first_valid_fs
};

// The I/O state of one board. devices is a map sorted by name, so order keeps installation order
// for _io_get_first_valid_fs. handles holds every live handle, levels the output levels set by
// lwgpio_init, and pull_ups the pull-up settings.
struct Devices::Io {
  std::map<std::string, DevEntry> devices;
  std::vector<std::string> order;  // installation order
  std::set<mqx_file*> handles;
  std::map<LWGPIO_PIN_ID, LWGPIO_VALUE> levels;
  std::map<LWGPIO_PIN_ID, bool> pull_ups;

  // Replaces any entry of the same name and appends the name to order again. The install calls
  // check for the name first, so a name appears once in order.
  void Install(const std::string& name, Kind kind, mqx_file* over = nullptr, _mqx_uint part = 0) {
    DevEntry e;
    e.kind = kind;
    e.over = over;
    e.partition = part;
    if (kind == Kind::FsRoot) {
      e.info = std::make_unique<mqx_file>();
      e.info->kind = Kind::FsInfo;
      e.info->device = name;
    }
    devices[name] = std::move(e);
    order.push_back(name);
  }
};

// Only the two base devices exist at power-up. The SD card driver, partition manager and file
// system are layered over them by the firmware's install calls.
Devices::Devices() : i2c(touch, accel), io(std::make_unique<Io>()) {
  io->Install("esdhc:", Kind::Esdhc);
  io->Install("i2c0:", Kind::I2c);
}
// Handles the firmware never closed are freed here, closing their host files. The info objects are
// freed with their device entries.
Devices::~Devices() {
  for (mqx_file* h : io->handles) {
    if (h->fp) std::fclose(h->fp);
    delete h;
  }
}

}  // namespace kexsim

using namespace kexsim;

namespace {

// The devices of the current core, so each call below acts on the board that the calling thread is
// running.
Devices& Dev() { return BoardDevices(); }

// The error lands in the calling task's own slot, or in the core's slot outside tasks.
// _io_ferror(NULL) reads it back.
void SetOpenError(_mqx_int e) { BoardOpenError() = e; }

// A pointer counts as a handle only while it is in the set, so closed or foreign pointers are
// refused without being dereferenced.
bool ValidHandle(MQX_FILE_PTR f) { return f && Dev().io->handles.count(f); }

// The new handle belongs to the handle set until _io_fclose or the destruction of Devices.
MQX_FILE_PTR NewHandle(Kind kind, const std::string& device) {
  auto* h = new mqx_file();
  h->kind = kind;
  h->device = device;
  Dev().io->handles.insert(h);
  return h;
}

// Resolves a path on the card to a host path inside the card folder. Refuses
// ".." above the root, names with a device part, anything that is not a
// regular file, and anything whose real location (links followed) lies
// outside the folder.
bool CardPath(const std::string& folder, const std::string& path, bool must_exist,
              std::string* host, _mqx_int* err) {
  // Components are kept on a stack. Empty components (from doubled separators) and "." are
  // dropped, and ".." pops one: "x/../y.txt" becomes {"y.txt"}, while "../y.txt" fails at the
  // first flush with access denied.
  std::vector<std::string> parts;
  std::string cur;
  auto flush = [&]() -> bool {
    if (cur.empty() || cur == ".") {
    } else if (cur == "..") {
      if (parts.empty()) return false;
      parts.pop_back();
    } else {
      parts.push_back(cur);
    }
    cur.clear();
    return true;
  };
  // Both '/' and '\\' separate components. A colon anywhere in the path means a device part and is
  // refused as path not found.
  for (char ch : path) {
    if (ch == '/' || ch == '\\') {
      if (!flush()) {
        *err = MFS_ACCESS_DENIED;
        return false;
      }
    } else if (ch == ':') {
      *err = MFS_PATH_NOT_FOUND;
      return false;
    } else {
      cur += ch;
    }
  }
  if (!flush()) {
    *err = MFS_ACCESS_DENIED;
    return false;
  }
  // A path that reduces to nothing, such as "" or "a/..", names the root and not a file.
  if (parts.empty()) {
    *err = MFS_FILE_NOT_FOUND;
    return false;
  }
  std::string full = folder;
  for (const auto& p : parts) full += "/" + p;
  // What may be opened is a regular file whose real place is in the card
  // folder, or, when one is made, a new name in a folder of the card.
  switch (HostKindOf(full)) {
    // An existing file is accepted only when HostInside confirms that its real location is in the
    // card folder. Otherwise the break falls through to access denied.
    case HostPathKind::File:
      if (!HostInside(folder, full)) break;
      *host = full;
      return true;
    // A missing name is accepted only in a mode that creates, and only when its parent is an
    // existing folder inside the card folder. For example, "new/f.txt" with no folder "new" gives
    // path not found.
    case HostPathKind::Missing: {
      if (must_exist) {
        *err = MFS_FILE_NOT_FOUND;
        return false;
      }
      std::string dir = full.substr(0, full.rfind('/'));
      if (HostKindOf(dir) != HostPathKind::Folder) {
        *err = MFS_PATH_NOT_FOUND;
        return false;
      }
      if (!HostInside(folder, dir)) break;
      *host = full;
      return true;
    }
    // Folders and special files are never opened.
    case HostPathKind::Folder:
    case HostPathKind::Other:
      break;
  }
  *err = MFS_ACCESS_DENIED;
  return false;
}

// Strips every 'b', checks that what remains is one of the six C modes, then puts a single 'b'
// back at the end. So "rb" stays "rb", "bw+" becomes "w+b" and "rw" is refused. A null or empty
// mode means read. *creates is set for the w and a modes, which may make the file.
bool ParseMode(const char* mode, std::string* out, bool* creates) {
  std::string m = mode && *mode ? mode : "r";
  std::string base;
  bool binary = false;
  for (char c : m) {
    if (c == 'b') binary = true;
    else base += c;
  }
  if (base != "r" && base != "r+" && base != "w" && base != "w+" && base != "a" && base != "a+")
    return false;
  *creates = base[0] != 'r';
  *out = base + (binary ? "b" : "");
  return true;
}

// TRUE when the file system "a:" shows a FAT volume: the card is in, its folder
// exists, and it was mounted the way the card is laid out.
_mqx_int FsState(const DevEntry& e) {
  // Gives 0 or MFS_NOT_A_DOS_DISK. The card is read at each call, so pulling the card makes an
  // installed file system report not a DOS disk without any uninstall.
  SdCard& card = Dev().card;
  if (!card.Inserted() || HostKindOf(card.Folder()) != HostPathKind::Folder)
    return MFS_NOT_A_DOS_DISK;
  bool whole = e.partition == 0;
  // A mount of the whole device (partition 0) fits only an unpartitioned card, and a partition
  // mount only a partitioned one: whole must differ from Partitioned().
  if (whole == card.Partitioned()) return MFS_NOT_A_DOS_DISK;
  return 0;
}

// Scans every installed device. A true result makes _io_fclose answer busy for this handle.
bool LayeredOver(mqx_file* h) {
  for (auto& [name, e] : Dev().io->devices)
    if (e.over == h) return true;
  return false;
}

}  // namespace

extern "C" MQX_FILE_PTR _io_fopen(const char* name, const char* mode) {
  KernelScope scope;
  if (!name) {
    SetOpenError(kErrNoDevice);
    return nullptr;
  }
  std::string full = name;
  // Splits the name at the first colon into the device with its colon ("a:") and the rest
  // ("\\dir\\f.txt"). A name without a colon fails before any lookup.
  size_t colon = full.find(':');
  if (colon == std::string::npos) {
    SetOpenError(kErrNoDevice);
    return nullptr;
  }
  std::string device = full.substr(0, colon + 1);
  std::string path = full.substr(colon + 1);
  auto& devs = Dev().io->devices;
  auto it = devs.find(device);
  if (it == devs.end()) {
    // pm: and a: give the file system's own error while they are not installed. Any other unknown
    // name gives the generic one.
    SetOpenError(device == "pm:" || device == "a:" ? MFS_INVALID_DEVICE : kErrNoDevice);
    return nullptr;
  }
  DevEntry& e = it->second;
  SdCard& card = Dev().card;
  switch (e.kind) {
    case Kind::Esdhc:
    case Kind::I2c:
      return NewHandle(e.kind, device);
    case Kind::Sdcard:
    case Kind::PartMgr:
      // The SD card driver and the partition manager open only with a card in the slot.
      if (!card.Inserted()) {
        SetOpenError(MFS_READ_FAULT);
        return nullptr;
      }
      return NewHandle(e.kind, device);
    case Kind::FsRoot: {
      _mqx_int state = FsState(e);
      // Opening the root always gives a handle, even when the volume is unusable. The mount state
      // goes into its error, so _io_ferror on it tells whether files can be opened.
      if (path.empty() || path == "\\" || path == "/") {
        MQX_FILE_PTR h = NewHandle(Kind::FsRoot, device);
        h->error = state;
        return h;
      }
      if (state != 0) {
        SetOpenError(state);
        return nullptr;
      }
      std::string host, fmode;
      bool creates = false;
      _mqx_int err = 0;
      // The mode is checked before the path, so a bad mode is reported as invalid parameter
      // whatever the path is.
      if (!ParseMode(mode, &fmode, &creates)) {
        SetOpenError(MFS_INVALID_PARAMETER);
        return nullptr;
      }
      // Only the r modes require the file to exist. Creating modes may name a new file in an
      // existing folder.
      if (!CardPath(card.Folder(), path, !creates, &host, &err)) {
        SetOpenError(err);
        return nullptr;
      }
      FILE* fp = std::fopen(host.c_str(), fmode.c_str());
      if (!fp) {
        // If the host refuses the open, a creating mode reports access denied and a read mode file
        // not found.
        SetOpenError(creates ? MFS_ACCESS_DENIED : MFS_FILE_NOT_FOUND);
        return nullptr;
      }
      MQX_FILE_PTR h = NewHandle(Kind::FsFile, device);
      h->fp = fp;
      h->card_generation = card.Generation();
      return h;
    }
    default:
      SetOpenError(kErrNoDevice);
      return nullptr;
  }
}

// A handle that another device is layered over stays open and answers busy. Otherwise it leaves
// the set before it is deleted, so later calls with the same pointer fail ValidHandle. A failed
// close of the host file is reported as write fault, but the handle is gone either way.
extern "C" _mqx_int _io_fclose(MQX_FILE_PTR file) {
  KernelScope scope;
  if (!ValidHandle(file)) return kErrInvalidHandle;
  if (LayeredOver(file)) return kErrDeviceBusy;
  Dev().io->handles.erase(file);
  _mqx_int rc = 0;
  if (file->fp && std::fclose(file->fp) != 0) rc = MFS_WRITE_FAULT;
  delete file;
  return rc;
}

namespace {
// The error set here is sticky: every later read, write or seek on the handle fails the same way,
// and _io_ferror reports it.
bool CardFileUsable(MQX_FILE_PTR f) {
  SdCard& card = Dev().card;
  if (card.Inserted() && card.Generation() == f->card_generation) return true;
  f->error = MFS_READ_FAULT;  // the card was pulled since the file was opened
  return false;
}
}  // namespace

extern "C" _mqx_int _io_read(MQX_FILE_PTR file, void* buf, _mqx_int n) {
  KernelScope scope;
  if (!ValidHandle(file) || !buf || n < 0) return IO_ERROR;
  if (file->kind == Kind::FsFile) {
    if (!CardFileUsable(file)) return IO_ERROR;
    // A short count alone means end of file. Only a host read error also sets read fault.
    size_t got = std::fread(buf, 1, static_cast<size_t>(n), file->fp);
    if (got < static_cast<size_t>(n) && std::ferror(file->fp)) file->error = MFS_READ_FAULT;
    return static_cast<_mqx_int>(got);
  }
  if (file->kind == Kind::I2c) {
    I2cBus& bus = Dev().i2c;
    char what[48];
    std::snprintf(what, sizeof what, "receive %d from 0x%02x", static_cast<int>(n), file->dest);
    bus.Phase(what, false, false);
    // The time is charged even when no device answers at the address. A missing device then gives
    // 0 bytes.
    I2cDevice* d = bus.Find(file->dest);
    IoWait((1 + static_cast<uint64_t>(n)) * kI2cByteUs);
    if (!d) return 0;  // no acknowledge: the buffer stays as it was
    d->ReadBytes(static_cast<uint8_t*>(buf), static_cast<size_t>(n));
    return n;
  }
  return IO_ERROR;
}

// On a card file this returns the host's count, which may be short. On I2C it only buffers;
// nothing reaches the bus until _io_fflush.
extern "C" _mqx_int _io_write(MQX_FILE_PTR file, const void* buf, _mqx_int n) {
  KernelScope scope;
  if (!ValidHandle(file) || !buf || n < 0) return IO_ERROR;
  if (file->kind == Kind::FsFile) {
    if (!CardFileUsable(file)) return IO_ERROR;
    return static_cast<_mqx_int>(std::fwrite(buf, 1, static_cast<size_t>(n), file->fp));
  }
  if (file->kind == Kind::I2c) {
    const uint8_t* p = static_cast<const uint8_t*>(buf);
    file->tx.insert(file->tx.end(), p, p + n);
    return n;
  }
  return IO_ERROR;
}

extern "C" _mqx_int _io_fflush(MQX_FILE_PTR file) {
  KernelScope scope;
  if (!ValidHandle(file)) return IO_ERROR;
  if (file->kind == Kind::FsFile) return std::fflush(file->fp) == 0 ? 0 : IO_ERROR;
  // Takes the buffer before the wait, so it is already empty while the task is delayed. Bytes sent
  // to an address with no device take the bus time and are lost.
  if (file->kind == Kind::I2c && !file->tx.empty()) {
    I2cBus& bus = Dev().i2c;
    std::vector<uint8_t> bytes;
    bytes.swap(file->tx);
    char what[64];
    std::snprintf(what, sizeof what, "send %zu to 0x%02x", bytes.size(), file->dest);
    bus.Phase(what, false, false);
    IoWait((1 + bytes.size()) * kI2cByteUs);
    if (I2cDevice* d = bus.Find(file->dest)) d->WriteBytes(bytes.data(), bytes.size());
  }
  return 0;
}

// Every seek is turned into an absolute target first, so a negative result is refused instead of
// reaching the host. For example, an offset of -10 from the end of a 4-byte file gives -6 and
// IO_ERROR.
extern "C" _mqx_int _io_fseek(MQX_FILE_PTR file, _file_offset offset, _mqx_uint origin) {
  KernelScope scope;
  if (!ValidHandle(file) || file->kind != Kind::FsFile) return IO_ERROR;
  if (!CardFileUsable(file)) return IO_ERROR;
  int whence = origin == IO_SEEK_CUR ? SEEK_CUR : origin == IO_SEEK_END ? SEEK_END : SEEK_SET;
  // whence is worked out before this check, but an unknown origin is refused here before whence is
  // used.
  if (origin != IO_SEEK_SET && origin != IO_SEEK_CUR && origin != IO_SEEK_END) return IO_ERROR;
  long target;
  if (whence == SEEK_SET) {
    target = offset;
  } else if (whence == SEEK_CUR) {
    target = std::ftell(file->fp) + offset;
  } else {
    long size = HostFileSize(file->fp);
    if (size < 0) return IO_ERROR;
    target = size + offset;
  }
  if (target < 0) return IO_ERROR;
  return std::fseek(file->fp, target, SEEK_SET) == 0 ? 0 : IO_ERROR;
}

// Only the I2C channel, the SD card driver and the partition manager know commands. Every other
// kind, including file-system handles and esdhc:, answers invalid ioctl.
extern "C" _mqx_int _io_ioctl(MQX_FILE_PTR file, _mqx_uint command, void* param) {
  KernelScope scope;
  if (!ValidHandle(file)) return kErrInvalidHandle;
  switch (file->kind) {
    case Kind::I2c: {
      I2cBus& bus = Dev().i2c;
      char what[48];
      switch (command) {
        case IO_IOCTL_I2C_SET_BAUD:
          if (!param) return MQX_INVALID_POINTER;
          file->baud = *static_cast<const uint32_t*>(param);
          return 0;
        case IO_IOCTL_I2C_SET_MASTER_MODE:
          return 0;
        case IO_IOCTL_I2C_SET_DESTINATION_ADDRESS:
          if (!param) return MQX_INVALID_POINTER;
          // Only the low 7 bits are kept: 0x9D becomes 0x1D.
          file->dest = static_cast<uint8_t>(*static_cast<const int32_t*>(param) & 0x7F);
          std::snprintf(what, sizeof what, "address 0x%02x", file->dest);
          bus.Phase(what, true, false);
          return 0;
        case IO_IOCTL_I2C_REPEATED_START:
          bus.Phase("repeated start", false, false);
          return 0;
        case IO_IOCTL_I2C_SET_RX_REQUEST:
          if (!param) return MQX_INVALID_POINTER;
          file->rx_request = *static_cast<const int32_t*>(param);
          return 0;
        case IO_IOCTL_I2C_STOP:
          // A stop drops bytes written but not flushed, then ends the transfer on the bus.
          file->tx.clear();
          bus.Phase("stop", false, true);
          return 0;
        default:
          return kErrInvalidIoctl;
      }
    }
    case Kind::Sdcard:
      if (command == IO_IOCTL_SET_FLAGS) return param ? 0 : MQX_INVALID_POINTER;
      return kErrInvalidIoctl;
    case Kind::PartMgr:
      if (command == IO_IOCTL_SEL_PART) {
        if (!param) return MQX_INVALID_POINTER;
        uint32_t part = *static_cast<const uint32_t*>(param);
        // Only partition 1 of a partitioned card can be selected.
        return Dev().card.Partitioned() && part == 1 ? 0 : PMGR_INVALID_PARTITION;
      }
      return kErrInvalidIoctl;
    default:
      return kErrInvalidIoctl;
  }
}

extern "C" _mqx_int _io_ferror(MQX_FILE_PTR file) {
  KernelScope scope;
  // A null handle reads the last open error of the calling task, or of the code outside tasks. A
  // file system's info object is not in the handle set, so it gets invalid handle.
  if (!file) return BoardOpenError();
  if (!ValidHandle(file)) return kErrInvalidHandle;
  return file->error;
}

// Requires exactly the board's init record and an open esdhc: handle. That handle becomes the
// layer's base and cannot be closed while this device stays installed.
extern "C" _mqx_uint _io_sdcard_install(const char* identifier, const SDCARD_INIT_STRUCT* init,
                                        MQX_FILE_PTR com_handle) {
  KernelScope scope;
  auto* io = Dev().io.get();
  if (!identifier || init != &_bsp_sdcard0_init || !ValidHandle(com_handle) ||
      com_handle->kind != Kind::Esdhc)
    return MQX_INVALID_POINTER;
  if (io->devices.count(identifier)) return kErrDeviceExists;
  io->Install(identifier, Kind::Sdcard, com_handle);
  return MQX_OK;
}

// The partition manager goes on an open handle of an installed SD card device. Its last argument
// is ignored.
extern "C" _mqx_int _io_part_mgr_install(MQX_FILE_PTR device, const char* identifier, uint_32) {
  KernelScope scope;
  auto* io = Dev().io.get();
  if (!identifier || !ValidHandle(device) || device->kind != Kind::Sdcard) return MFS_INVALID_DEVICE;
  if (io->devices.count(identifier)) return MFS_DEVICE_ALREADY_INSTALLED;
  io->Install(identifier, Kind::PartMgr, device);
  return 0;
}

// A file system sits either directly on the SD card device with partition 0 (the whole device) or
// on the partition manager with a partition other than 0. Both mismatched pairs are refused before
// the name is checked.
extern "C" _mqx_int _io_mfs_install(MQX_FILE_PTR device, const char* identifier,
                                    _mqx_uint partition_num) {
  KernelScope scope;
  auto* io = Dev().io.get();
  if (!identifier || !ValidHandle(device) ||
      (device->kind != Kind::Sdcard && device->kind != Kind::PartMgr))
    return MFS_INVALID_DEVICE;
  if (device->kind == Kind::Sdcard && partition_num != 0) return PMGR_INVALID_PARTITION;
  if (device->kind == Kind::PartMgr && partition_num == 0) return PMGR_INVALID_PARTITION;
  if (io->devices.count(identifier)) return MFS_DEVICE_ALREADY_INSTALLED;
  io->Install(identifier, Kind::FsRoot, device, partition_num);
  return 0;
}

// Refused while any handle is open on this name. Once the entry is gone, the handle it was layered
// over can be closed, because LayeredOver scans only installed devices.
extern "C" _mqx_int _io_dev_uninstall(const char* identifier) {
  KernelScope scope;
  auto* io = Dev().io.get();
  if (!identifier) return kErrNoDevice;
  auto it = io->devices.find(identifier);
  if (it == io->devices.end()) return kErrNoDevice;
  for (mqx_file* h : io->handles)
    if (h->device == identifier) return kErrDeviceBusy;
  io->devices.erase(it);
  io->order.erase(std::find(io->order.begin(), io->order.end(), std::string(identifier)));
  return 0;
}

// Walks names in installation order, so the first file system installed wins whatever its name.
// The object returned lives until that file system is uninstalled.
extern "C" MQX_FILE_PTR _io_get_first_valid_fs(void) {
  KernelScope scope;
  auto* io = Dev().io.get();
  for (const auto& name : io->order) {
    // operator[] finds an existing entry here, because Install and _io_dev_uninstall change
    // devices and order together.
    DevEntry& e = io->devices[name];
    if (e.kind == Kind::FsRoot) return e.info.get();
  }
  return nullptr;
}

// Accepts only the info object of an installed file system, so a pointer kept past
// _io_dev_uninstall is refused.
extern "C" boolean _io_is_fs_valid(MQX_FILE_PTR fs) {
  KernelScope scope;
  if (!fs) return 0;
  for (auto& [name, e] : Dev().io->devices)
    if (e.kind == Kind::FsRoot && e.info.get() == fs) return 1;
  return 0;
}

extern "C" _mqx_int _io_get_fs_name(MQX_FILE_PTR fs, char* name, int_32 len) {
  KernelScope scope;
  if (!_io_is_fs_valid(fs) || !name || len <= 0) return MFS_INVALID_PARAMETER;
  // The name must fit with its terminator: "a:" needs len of at least 3.
  if (fs->device.size() + 1 > static_cast<size_t>(len)) return MFS_INVALID_PARAMETER;
  std::memcpy(name, fs->device.c_str(), fs->device.size() + 1);
  return 0;
}

// Builds "device\\part\\part". A device in the input replaces cur_device and makes the path
// absolute; a leading separator makes it absolute on the current device; otherwise cur_dir comes
// first. ".." above the root is silently dropped. For example, cur_dir "\\docs", input
// "..\\img\\x.bmp" and device "a:" give "a:\\img\\x.bmp".
extern "C" _mqx_int _io_rel2abs(char* result, const char* cur_dir, const char* input_path,
                                int_32 len, const char* cur_device) {
  if (!result || !input_path || len <= 0) return MFS_INVALID_PARAMETER;
  std::string in = input_path;
  std::string device = cur_device ? cur_device : "";
  size_t colon = in.find(':');
  std::string base;
  if (colon != std::string::npos) {
    device = in.substr(0, colon + 1);
    in = in.substr(colon + 1);
  } else if (!(in.size() && (in[0] == '\\' || in[0] == '/'))) {
    base = cur_dir ? cur_dir : "";
  }
  std::vector<std::string> parts;
  std::string cur;
  auto flush = [&] {
    if (cur == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!cur.empty() && cur != ".") {
      parts.push_back(cur);
    }
    cur.clear();
  };
  for (const std::string& s : {base, in}) {
    for (char ch : s) {
      if (ch == '\\' || ch == '/') flush();
      else cur += ch;
    }
    flush();
  }
  std::string out = device + "\\";
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? "\\" : "") + parts[i];
  // The result must fit with its terminator, or nothing is written.
  if (out.size() + 1 > static_cast<size_t>(len)) return MFS_INVALID_PARAMETER;
  std::memcpy(result, out.c_str(), out.size() + 1);
  return 0;
}

// Codes not listed, including the generic device and handle errors above, give "unknown error".
extern "C" const char* MFS_Error_text(uint_32 code) {
  switch (code) {
    case MFS_NO_ERROR: return "no error";
    case MFS_INVALID_PARAMETER: return "invalid parameter";
    case MFS_FILE_NOT_FOUND: return "file not found";
    case MFS_PATH_NOT_FOUND: return "path not found";
    case MFS_ACCESS_DENIED: return "access denied";
    case MFS_INSUFFICIENT_MEMORY: return "insufficient memory";
    case MFS_INVALID_DEVICE: return "invalid device";
    case MFS_DISK_IS_WRITE_PROTECTED: return "disk is write protected";
    case MFS_SHARING_VIOLATION: return "sharing violation";
    case MFS_READ_FAULT: return "read fault";
    case MFS_WRITE_FAULT: return "write fault";
    case MFS_NOT_A_DOS_DISK: return "not a DOS disk";
    case MFS_INVALID_FILE_HANDLE: return "invalid file handle";
    case MFS_DEVICE_ALREADY_INSTALLED: return "device already installed";
    case PMGR_INVALID_PARTITION: return "invalid partition";
    default: return "unknown error";
  }
}

// ---------------------------------------------------------------------------
// Lightweight GPIO

extern "C" boolean lwgpio_init(LWGPIO_STRUCT_PTR handle, LWGPIO_PIN_ID id, LWGPIO_DIR dir,
                               LWGPIO_VALUE value) {
  KernelScope scope;
  // Ids with id >> 5 above 5, that is 192 and up, are refused.
  if (!handle || (id >> 5) > 5) return 0;
  handle->PIN_ID = id;
  handle->FLAGS = static_cast<uint32_t>(dir);
  // Only an output pin given a value records a level. Other pins read back an earlier recorded
  // level, or high.
  if (dir == LWGPIO_DIR_OUTPUT && value != LWGPIO_VALUE_NOCHANGE) Dev().io->levels[id] = value;
  return 1;
}

// Pin functions are not modelled.
extern "C" void lwgpio_set_functionality(LWGPIO_STRUCT_PTR, uint_32) {}

extern "C" boolean lwgpio_set_attribute(LWGPIO_STRUCT_PTR handle, uint_32 attribute_id,
                                        uint_32 value) {
  KernelScope scope;
  // Only the pull-up attribute is known. It is stored per pin id, not per handle, and nothing here
  // reads it back.
  if (!handle || attribute_id != LWGPIO_ATTR_PULL_UP) return 0;
  Dev().io->pull_ups[handle->PIN_ID] = value != 0;
  return 1;
}

extern "C" LWGPIO_VALUE lwgpio_get_value(LWGPIO_STRUCT_PTR handle) {
  KernelScope scope;
  if (!handle) return LWGPIO_VALUE_LOW;
  // The card-detect pin follows the card model and is low while a card is inserted.
  if (handle->PIN_ID == BSP_SDCARD_DETECT_PIN)
    return Dev().card.Inserted() ? LWGPIO_VALUE_LOW : LWGPIO_VALUE_HIGH;  // active low
  auto it = Dev().io->levels.find(handle->PIN_ID);
  // A pin with no recorded level reads high.
  return it == Dev().io->levels.end() ? LWGPIO_VALUE_HIGH : it->second;
}
