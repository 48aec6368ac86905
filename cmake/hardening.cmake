# The protections that Debian 12 builds its packages with (dpkg-buildflags with hardening=+all), for every
# program of the tree, and on Windows those that MinGW-w64's linker offers. .ci/check_packages holds the
# packaged programs to them: hardening-check on the .deb's, objdump on the .zip's.
option(ZENTREL_HARDENING "Build with Debian's hardening flags (Linux) or ASLR and DEP (Windows)" ON)
if(NOT ZENTREL_HARDENING OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  return()
endif()

if(WIN32)
  # Loaded at a random address anywhere in the 64-bit space (the image keeps its relocations for it),
  # with its data never executable.
  add_link_options(LINKER:--dynamicbase LINKER:--high-entropy-va LINKER:--nxcompat)
  return()
endif()

# Canaries in every function with an array or an address taken; format strings that cannot be an attack;
# checked buffer sizes in the C library's calls where the compiler knows them, which needs the optimiser
# (not in a debug build, where glibc would warn).
add_compile_options(-fstack-protector-strong -Werror=format-security
  "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
# Position-independent programs, so that they load at a random address (CMAKE_POSITION_INDEPENDENT_CODE in
# the top-level CMakeLists.txt compiles them with -fPIE, the libraries with -fPIC); relocations done at
# load time and their tables read-only from then on.
add_link_options("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-pie>" LINKER:-z,relro LINKER:-z,now)
