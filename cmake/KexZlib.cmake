# zlib for a board built for another processor (the emulated Cortex-M4, the
# browser), compiled from the sources that Debian's binutils-source ships:
# neither target has a zlib package of its own here.
#
#   kex_zlib_from_sources(TARGET)   the static library TARGET, its headers public
function(kex_zlib_from_sources target)
  file(GLOB tarball /usr/src/binutils/binutils-*.tar.xz)
  if(NOT tarball)
    message(FATAL_ERROR "${target}: zlib sources not found (Debian package binutils-source)")
  endif()
  list(GET tarball 0 tarball)
  set(src ${CMAKE_CURRENT_BINARY_DIR}/zlib)
  set(files adler32.c compress.c crc32.c deflate.c inffast.c inflate.c inftrees.c trees.c
    uncompr.c zutil.c)
  if(NOT EXISTS ${src}/zutil.c)
    file(MAKE_DIRECTORY ${src})
    execute_process(COMMAND tar -xJf ${tarball} -C ${src} --strip-components=2
                      --wildcards "*/zlib/*.c" "*/zlib/*.h"
                    RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${target}: cannot unpack zlib from ${tarball}")
    endif()
  endif()
  list(TRANSFORM files PREPEND ${src}/)
  add_library(${target} STATIC ${files})
  target_include_directories(${target} SYSTEM PUBLIC ${src})
  target_compile_options(${target} PRIVATE -w)
endfunction()
