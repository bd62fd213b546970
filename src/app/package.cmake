# cmake --build --preset windows --target package: Vellmorn-<version>-win64.zip with the
# program, the user's README (docs/README.txt; README.md is for developers and stays in the
# repository) and the licence notices of what is linked into it.
install(TARGETS vellmorn RUNTIME DESTINATION .)
# With the version filled in and the line ends of Windows, so that Notepad shows it right.
configure_file(${PROJECT_SOURCE_DIR}/docs/README.txt ${CMAKE_CURRENT_BINARY_DIR}/README.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt DESTINATION .)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/licenses/ DESTINATION licenses)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Vellmorn)
set(CPACK_PACKAGE_VENDOR Quenlor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
if(WIN32)
  set(CPACK_SYSTEM_NAME win64)
endif()
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-${CPACK_SYSTEM_NAME})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
include(CPack)
