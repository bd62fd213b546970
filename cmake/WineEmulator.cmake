# For the Windows build, tests run under Wine with a prefix of their own inside the
# build folder, so that nothing outside it is touched.
if(WIN32 AND CMAKE_CROSSCOMPILING)
  set(VELLMORN_WINE_PREFIX ${CMAKE_BINARY_DIR}/wineprefix)
  find_program(VELLMORN_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
  if(NOT VELLMORN_WINE64)
    find_program(VELLMORN_WINE64 NAMES wine64 wine REQUIRED)
  endif()
  configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.in ${CMAKE_BINARY_DIR}/wine-run @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                  WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
endif()
