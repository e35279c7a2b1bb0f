# Cross build for 64-bit ARM (the phones' processor) with Debian's aarch64 cross compiler and the arm64 -dev
# packages installed beside the native ones (multiarch: `scripts/install-deps --arm64`). The tests run under
# qemu-user with the arm64 loader and libraries from Debian's multiarch folders.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Multiarch keeps arm64 libraries in /usr/lib/aarch64-linux-gnu and shares /usr/include (its arch-specific
# headers in /usr/include/aarch64-linux-gnu), so the root is / itself: CMAKE_LIBRARY_ARCHITECTURE makes the
# package searches look in the arm64 folders, and libraries are taken only from there, never the host's.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /usr/lib/x86_64-linux-gnu/cmake)

# pkg-config (epoxy, imgui, and SDL2's and Bullet's own files) reads only the arm64 and the shared .pc files.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)

# ctest, gtest_discover_tests and the test programs' runs of the game go through qemu. `-L /` runs them on the
# multiarch loader and C library (libc6:arm64, which the arm64 -dev packages depend on), never on the cross
# compiler's own copy in /usr/aarch64-linux-gnu (libc6-arm64-cross), which qemu's Debian default would pick once
# qemu-user-binfmt is installed: that copy is another build (2.36-8cross1 against libc6:arm64's 2.36-9+deb12u15
# on bookworm), and its loader with libc6:arm64's libc makes the first pthread_create spin for ever.
find_program(TIDYZOO_QEMU qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${TIDYZOO_QEMU} -L /)
