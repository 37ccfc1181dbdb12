# The build folder as a package, so that an application in a project of its
# own builds against it without building the library again:
#
#   find_package(Kex REQUIRED)      # with -DKex_DIR=<this build folder>
#   kex_add_application(...)
#
# The libraries an application links, the board (the host's kernel and front
# end, for its simulator) and the tools (kxrc, kexgolden) are exported as the
# targets of the same names; KexConfig.cmake brings the functions of
# cmake/KexResourceIds.cmake and cmake/KexApplication.cmake and the compiler
# options of this build (its sanitizers).
export(TARGETS
  kex_warnings kex_frame_limit kex_firmware_flags kex_platform
  kex_core kex_rtos kex_widgets kex_touchdrv kex_resources kex_screendrv kex_alloc kex_app_support
  kex_sched kex_sim kex_sim_frontend kex_png
  kxrc kexgolden
  FILE ${CMAKE_BINARY_DIR}/KexTargets.cmake)
configure_file(${CMAKE_CURRENT_LIST_DIR}/KexConfig.cmake.in ${CMAKE_BINARY_DIR}/KexConfig.cmake @ONLY)
