// The programs a board's front end boots. An application is one program: its
// task template list, what it tells the monkey and how it is told the
// language to start in. A simulator or an image lists the programs linked
// into it; the build writes both the programs and the lists
// (kex_add_application, cmake/KexApplication.cmake).
#ifndef KEX_BOARD_FRONTEND_PROGRAMS_H
#define KEX_BOARD_FRONTEND_PROGRAMS_H

#include <cstring>

#include "board/frontend/session.h"
#include "platform/mqx.h"

namespace kexsim {

struct Program {
  const char* name;                        // "demo", "gallery", ...: --NAME may choose it
  const TASK_TEMPLATE_STRUCT* list;        // what the board boots
  const ProgramProbe* (*probe)();          // null: the monkey knows nothing of it
  void (*start_language)(const char* name);  // null: it has no language to choose
};

// The programs linked into this simulator or image, ending with null; the
// first is the one it runs unless told otherwise.
extern const Program* const kPrograms[];

// The program of that name among them, or null.
inline const Program* FindProgram(const char* name) {
  for (const Program* const* p = kPrograms; *p; ++p) {
    if (std::strcmp((*p)->name, name) == 0) return *p;
  }
  return nullptr;
}

}  // namespace kexsim

#endif  // KEX_BOARD_FRONTEND_PROGRAMS_H
