set(HV_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
# No emulator: the kernel here cannot execute 32-bit code, so this build is
# compiled and linked only.
