# An application on Kex in one call:
#
#   kex_add_application(NAME
#     TASK_LIST <symbol>        the task template list the board boots
#     [SOURCES <files>...]      the application's own code: library kex_app_NAME
#     [LIBRARIES <libs>...]     libraries the application is made of besides
#                               (without SOURCES the first of them is its library)
#     [MANIFEST <file.json>]    its resources: NAME.kxr on the simulated card
#                               (build/sdcard) and the ids header
#     [RESOURCE_FILE <name>]    the resource file's name on the card (NAME.kxr)
#     [IDS_HEADER <name>]       how the code includes the ids header
#                               (default: <manifest's name>_ids.h)
#     [SCRIPTS <files>...]      scripts whose screenshots are its golden tests
#     [GOLDENS <folder>]        the golden pictures of those screenshots
#     [PROBE <function> <files>...]  what it tells the monkey (a function
#                               returning const kexsim::ProgramProbe*)
#     [SIMULATOR <name>]        its simulator (default NAMEsim)
#     [SIMULATOR_DIR <folder>]  where the simulator is written
#     [EXTRA_PROGRAMS <names>...] further applications its simulator runs
#                               (--gallery, --example)
#     [QEMU_IMAGE <name>])      its image for the emulated Cortex-M4 (NAMEqemu)
#
# In a build for the host it makes the simulator (window, headless, scripts,
# recordings, the monkey: the options of kexsim, whose main it shares), the
# resource file, the ids header and a ctest NAME.golden.<script> per script
# (kexgolden runs the simulator with the script and compares every
# screenshot with GOLDENS/<shot>.png; KEX_UPDATE_GOLDENS=1 rewrites them).
# In the Cortex-M4 cross build it makes the image (build-arm/qemu/NAMEqemu.elf,
# run by `./kex qemu --image NAMEqemu`). The application's code is firmware:
# no exceptions, no RTTI, the heap through the RTOS.
#
# The same call works in the Kex tree (apps/NAME, example/, gallery/) and in
# a project of its own built against a Kex build (find_package(Kex) with
# Kex_DIR the build folder; KexConfig.cmake includes this file).

get_filename_component(KEX_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
if(NOT KEX_SDCARD_DIR)
  set(KEX_SDCARD_DIR ${CMAKE_BINARY_DIR}/sdcard)
endif()

# A program's registration for the board front ends: its task list, its
# probe and how it is told its start language (programs.h).
function(kex_add_program name)
  cmake_parse_arguments(P "NO_LANGUAGE" "TASK_LIST" "PROBE;LIBRARIES;SOURCES" ${ARGN})
  set(probe_decl "")
  set(probe_ref "nullptr")
  set(probe_sources "")
  if(P_PROBE)
    list(POP_FRONT P_PROBE probe_fn)
    set(probe_decl "const kexsim::ProgramProbe* ${probe_fn}();\n")
    set(probe_ref ${probe_fn})
    set(probe_sources ${P_PROBE})
  endif()
  set(language_decl "void KexSetStartLanguage(const char* pName);\n")
  set(language_ref "KexSetStartLanguage")
  if(P_NO_LANGUAGE)
    set(language_decl "")
    set(language_ref "nullptr")
  endif()
  set(source ${CMAKE_CURRENT_BINARY_DIR}/kex_program_${name}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT
"// The program ${name} for the board front ends; written by kex_add_application.
#include \"board/frontend/programs.h\"

extern TASK_TEMPLATE_STRUCT ${P_TASK_LIST}[];
${probe_decl}${language_decl}
extern const kexsim::Program kexsim_program_${name};
const kexsim::Program kexsim_program_${name} = {\"${name}\", ${P_TASK_LIST}, ${probe_ref}, ${language_ref}};
" @ONLY)
  add_library(kex_program_${name} STATIC ${source} ${probe_sources} ${P_SOURCES})
  target_include_directories(kex_program_${name} PRIVATE ${KEX_SOURCE_DIR})
  target_link_libraries(kex_program_${name} PUBLIC ${P_LIBRARIES} kex_platform PRIVATE kex_warnings)
endfunction()

# The list of programs of a simulator or an image, the first its own.
function(_kex_program_table target)
  set(decls "")
  set(refs "")
  foreach(p ${ARGN})
    string(APPEND decls "extern const kexsim::Program kexsim_program_${p};\n")
    string(APPEND refs "&kexsim_program_${p}, ")
  endforeach()
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}_programs.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT
"// The programs of ${target}; written by kex_add_application.
#include \"board/frontend/programs.h\"

${decls}
namespace kexsim {
const Program* const kPrograms[] = {${refs}nullptr};
}  // namespace kexsim
" @ONLY)
  set(_kex_table ${source} PARENT_SCOPE)
endfunction()

# A simulator (the shared main of sim/kexsim/main.cpp) for PROGRAMS.
function(kex_add_simulator target)
  cmake_parse_arguments(S "" "OUTPUT_DIR" "PROGRAMS" ${ARGN})
  _kex_program_table(${target} ${S_PROGRAMS})
  add_executable(${target} ${KEX_SOURCE_DIR}/sim/kexsim/main.cpp ${_kex_table})
  target_include_directories(${target} PRIVATE ${KEX_SOURCE_DIR})
  foreach(p ${S_PROGRAMS})
    target_link_libraries(${target} PRIVATE kex_program_${p})
  endforeach()
  target_link_libraries(${target} PRIVATE kex_sim_frontend kex_warnings)
  if(S_OUTPUT_DIR)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${S_OUTPUT_DIR})
  endif()
endfunction()

# An image for the emulated Cortex-M4 board (qemu/) for PROGRAMS, with the
# board's checks (--measure, --port-test, ...), in build-arm/qemu/.
function(kex_add_qemu_image target)
  cmake_parse_arguments(Q "" "" "PROGRAMS" ${ARGN})
  _kex_program_table(${target} ${Q_PROGRAMS})
  set(qemu ${KEX_SOURCE_DIR}/qemu)
  add_executable(${target} ${qemu}/main.cpp ${qemu}/frames.cpp ${qemu}/measure.cpp ${qemu}/selftest.cpp ${qemu}/pixeltest.cpp
    ${KEX_SOURCE_DIR}/tests/board/port_conformance.cpp ${_kex_table})
  set(out ${CMAKE_BINARY_DIR}/qemu)
  set_target_properties(${target} PROPERTIES SUFFIX .elf RUNTIME_OUTPUT_DIRECTORY ${out}
    LINK_DEPENDS ${qemu}/mps2_an386.ld)
  target_include_directories(${target} PRIVATE ${KEX_SOURCE_DIR})
  # The board's start-up comes whole: the vector table is kept by the linker script.
  set(programs "")
  foreach(p ${Q_PROGRAMS})
    list(APPEND programs kex_program_${p})
  endforeach()
  # (The board's instruction counts measure the game engines too.)
  target_link_libraries(${target} PRIVATE -Wl,--whole-archive kex_qemu_board -Wl,--no-whole-archive
    ${programs} kex_qemu_frontend kex_gamelib kex_alloc kex_qemu_board kex_sched kex_qemu_zlib kex_warnings)
  target_link_options(${target} PRIVATE
    -T${qemu}/mps2_an386.ld -nostartfiles --specs=nano.specs --specs=rdimon.specs
    -Wl,--gc-sections -Wl,-Map=${out}/${target}.map)
endfunction()

function(kex_add_application name)
  cmake_parse_arguments(A ""
    "TASK_LIST;MANIFEST;RESOURCE_FILE;IDS_HEADER;GOLDENS;SIMULATOR;SIMULATOR_DIR;QEMU_IMAGE"
    "SOURCES;LIBRARIES;SCRIPTS;PROBE;EXTRA_PROGRAMS" ${ARGN})
  if(NOT A_TASK_LIST)
    message(FATAL_ERROR "kex_add_application(${name}): TASK_LIST names the task template list to boot")
  endif()
  if(NOT name MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
    message(FATAL_ERROR "kex_add_application(${name}): the name must be an identifier")
  endif()

  # The application's library: its own sources (firmware code), or the
  # first library it names.
  if(A_SOURCES)
    set(app kex_app_${name})
    add_library(${app} STATIC ${A_SOURCES})
    target_link_libraries(${app} PUBLIC kex_firmware_flags kex_platform ${A_LIBRARIES})
  elseif(A_LIBRARIES)
    list(GET A_LIBRARIES 0 app)
  else()
    message(FATAL_ERROR "kex_add_application(${name}): give its SOURCES or its LIBRARIES")
  endif()
  # What every application stands on: the library, the SD card task and the
  # start-up from the card, and the RTOS heap.
  target_link_libraries(${app} PUBLIC kex_app_support kex_widgets kex_touchdrv kex_rtos kex_core
    kex_resources kex_screendrv kex_alloc)

  if(A_MANIFEST)
    get_filename_component(manifest ${A_MANIFEST} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    if(NOT A_IDS_HEADER)
      get_filename_component(stem ${manifest} NAME_WE)
      set(A_IDS_HEADER ${stem}_ids.h)
    endif()
    kex_resource_ids(${app} ${manifest} HEADER ${A_IDS_HEADER})
    if(NOT A_RESOURCE_FILE)
      set(A_RESOURCE_FILE ${name}.kxr)
    endif()
    if(NOT KEX_FIRMWARE_ONLY)
      set(kxr ${KEX_SDCARD_DIR}/${A_RESOURCE_FILE})
      add_custom_command(
        OUTPUT ${kxr}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${KEX_SDCARD_DIR}
        COMMAND $<TARGET_FILE:kxrc> --include-dir ${KEX_SYSTEM_THEME_DIR} --depfile ${kxr}.d
                ${manifest} -o ${kxr}
        DEPENDS kxrc ${manifest}
        DEPFILE ${kxr}.d
        COMMENT "kxrc: building sdcard/${A_RESOURCE_FILE}"
        VERBATIM)
      add_custom_target(kex_${name}_kxr ALL DEPENDS ${kxr})
      # kex_card: every application's resource file on the simulated card.
      if(NOT TARGET kex_card)
        add_custom_target(kex_card)
      endif()
      add_dependencies(kex_card kex_${name}_kxr)
    endif()
  endif()

  kex_add_program(${name} TASK_LIST ${A_TASK_LIST} LIBRARIES ${app} ${A_LIBRARIES} PROBE ${A_PROBE})

  if(NOT KEX_FIRMWARE_ONLY)
    if(NOT A_SIMULATOR)
      set(A_SIMULATOR ${name}sim)
    endif()
    kex_add_simulator(${A_SIMULATOR} PROGRAMS ${name} ${A_EXTRA_PROGRAMS} OUTPUT_DIR ${A_SIMULATOR_DIR})
    # Building the simulator builds what it reads from the card, and the
    # program that runs its golden tests (a target of this build; in a
    # project of one's own, an imported program that is there already).
    if(TARGET kex_${name}_kxr)
      add_dependencies(${A_SIMULATOR} kex_${name}_kxr)
    endif()
    if(TARGET kexgolden)
      get_target_property(kex_golden_imported kexgolden IMPORTED)
      if(NOT kex_golden_imported)
        add_dependencies(${A_SIMULATOR} kexgolden)
      endif()
    endif()
    foreach(script ${A_SCRIPTS})
      get_filename_component(script ${script} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
      get_filename_component(stem ${script} NAME_WE)
      get_filename_component(goldens ${A_GOLDENS} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
      add_test(NAME ${name}.golden.${stem}
        COMMAND $<TARGET_FILE:kexgolden> --sim $<TARGET_FILE:${A_SIMULATOR}> --sdcard ${KEX_SDCARD_DIR}
                --script ${script} --golden ${goldens} --out ${CMAKE_CURRENT_BINARY_DIR}/shots/${stem})
      set_tests_properties(${name}.golden.${stem} PROPERTIES LABELS golden)
    endforeach()
  elseif(CMAKE_CROSSCOMPILING AND KEX_REGISTER_MODELS AND NOT EMSCRIPTEN)
    if(NOT A_QEMU_IMAGE)
      set(A_QEMU_IMAGE ${name}qemu)
    endif()
    kex_add_qemu_image(${A_QEMU_IMAGE} PROGRAMS ${name})
  endif()
endfunction()
