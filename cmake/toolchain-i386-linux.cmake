# 32-bit Linux build of the portable core and its tests (gcc -m32, Debian's multilib and i386 -dev packages),
# run under qemu-i386: arithmetic that wraps with a 32-bit size_t shows here as it would in the 32-bit player.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
# 64-bit file offsets: without them readdir and stat fail with EOVERFLOW on file systems whose directory
# offsets or inode numbers do not fit 32 bits (ext4's hashed directories), and media lookups find nothing.
set(CMAKE_C_FLAGS_INIT "-m32 -D_FILE_OFFSET_BITS=64")
set(CMAKE_CXX_FLAGS_INIT "-m32 -D_FILE_OFFSET_BITS=64")
# 53-bit x87 precision from start-up on, as the 32-bit Windows programs set it: doubles round as in the
# 64-bit builds (new threads inherit the setting).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32 -mpc64")
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-i386)
