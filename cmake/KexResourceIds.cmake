# kex_resource_ids(<target> <manifest> [HEADER <name>]): kxrc writes the ids
# header of a resource manifest (kxrc --header) into the build tree, and
# <target> and whatever links it find it on their include path. For the
# manifest <dir>/<name>.json (relative to the source tree) the header is
# included as "<dir>/<name>_ids.h", unless HEADER names it otherwise. kxrc
# rewrites it only when the manifest's names or ids change, so an edited
# picture rebuilds no code.
#
# kxrc is a host program: a build of the firmware folders alone (the
# Cortex-M4 cross build) takes it from a host build, KEX_HOST_KXRC.

set(KEX_IDS_DIR ${CMAKE_BINARY_DIR}/ids)
# The library's system theme, which a manifest includes in one line
# ("include": ["kex_system.json"]): kxrc finds it here.
set(KEX_SYSTEM_THEME_DIR ${CMAKE_CURRENT_LIST_DIR}/../resources/theme)
get_filename_component(KEX_SYSTEM_THEME_DIR ${KEX_SYSTEM_THEME_DIR} ABSOLUTE)
if(KEX_FIRMWARE_ONLY)
  set(KEX_HOST_KXRC ${PROJECT_SOURCE_DIR}/build/tools/kxrc/kxrc CACHE FILEPATH
    "kxrc of a host build, which writes the ids headers of the firmware-only build")
  if(NOT EXISTS ${KEX_HOST_KXRC})
    message(FATAL_ERROR "The ids headers of the resource manifests are written by kxrc, a host program; "
      "build it first (cmake -S . -B build -G Ninja && cmake --build build --target kxrc) "
      "or name one with -DKEX_HOST_KXRC=PATH. Looked for ${KEX_HOST_KXRC}.")
  endif()
  set(KEX_KXRC_COMMAND ${KEX_HOST_KXRC})
  set(KEX_KXRC_DEPENDS ${KEX_HOST_KXRC})
else()
  set(KEX_KXRC_COMMAND $<TARGET_FILE:kxrc>)
  set(KEX_KXRC_DEPENDS kxrc)
endif()

function(kex_resource_ids target manifest)
  cmake_parse_arguments(IDS "" "HEADER" "" ${ARGN})
  get_filename_component(manifest_abs ${manifest} ABSOLUTE BASE_DIR ${PROJECT_SOURCE_DIR})
  if(IDS_HEADER)
    set(include_name ${IDS_HEADER})
  else()
    file(RELATIVE_PATH manifest_rel ${PROJECT_SOURCE_DIR} ${manifest_abs})
    get_filename_component(rel_dir ${manifest_rel} DIRECTORY)
    get_filename_component(stem ${manifest_rel} NAME_WE)
    set(include_name ${rel_dir}/${stem}_ids.h)
  endif()
  set(header ${KEX_IDS_DIR}/${include_name})
  get_filename_component(header_dir ${header} DIRECTORY)
  # One target writes the header, however many use it; it waits only for
  # kxrc, not for what the users link.
  string(MAKE_C_IDENTIFIER "kex_ids_${include_name}" ids_target)
  if(NOT TARGET ${ids_target})
    add_custom_command(
      OUTPUT ${header}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${header_dir}
      COMMAND ${KEX_KXRC_COMMAND} --include-dir ${KEX_SYSTEM_THEME_DIR} --header ${header}
              --depfile ${header}.d ${manifest_abs}
      DEPENDS ${KEX_KXRC_DEPENDS} ${manifest_abs}
      DEPFILE ${header}.d
      COMMENT "kxrc: ids header ${include_name}"
      VERBATIM)
    add_custom_target(${ids_target} DEPENDS ${header})
  endif()
  add_dependencies(${target} ${ids_target})
  target_include_directories(${target} PUBLIC ${KEX_IDS_DIR})
endfunction()
