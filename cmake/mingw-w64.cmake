# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (posix threads flavour, which
# gives std::thread). Also the toolchain that scripts/windows-qt builds Qt with.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_AR x86_64-w64-mingw32-ar CACHE FILEPATH "")
set(CMAKE_RANLIB x86_64-w64-mingw32-ranlib CACHE FILEPATH "")
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)

# Static Qt for mingw-w64, made by scripts/windows-qt; its moc, uic and rcc are the host's.
if(DEFINED ENV{VELLMORN_QT_WIN_DIR})
  set(VELLMORN_QT_WIN_DIR "$ENV{VELLMORN_QT_WIN_DIR}")
else()
  set(VELLMORN_QT_WIN_DIR /opt/vellmorn/qt-6.4.2-mingw-w64-static)
endif()
if(EXISTS "${VELLMORN_QT_WIN_DIR}/lib/cmake/Qt6")
  list(APPEND CMAKE_FIND_ROOT_PATH "${VELLMORN_QT_WIN_DIR}")
  list(APPEND CMAKE_PREFIX_PATH "${VELLMORN_QT_WIN_DIR}")
  set(QT_HOST_PATH /usr CACHE PATH "")
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "")
endif()

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
