# SPDX-License-Identifier: GPL-3.0-or-later
# Compiler warnings, for our own targets only: every library, program, test and
# benchmark links tessaline_warnings PRIVATE. TESSALINE_WERROR turns each
# warning into an error (scripts/test.sh does, so that none slips in).
add_library(tessaline_warnings INTERFACE)
target_compile_options(tessaline_warnings INTERFACE -Wall -Wextra -Wpedantic
                       $<$<BOOL:${TESSALINE_WERROR}>:-Werror>)

# AddressSanitizer and UndefinedBehaviorSanitizer over everything built here;
# any error they find ends the process at once, so that a test fails on it.
if(TESSALINE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
# What the tests run under then: stop at the first error, with a stack, and
# leave out the leaks of the system libraries listed in lsan.supp.
set(TESSALINE_SANITIZER_ENVIRONMENT
    "ASAN_OPTIONS=detect_leaks=1"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/sanitize/lsan.supp:print_suppressions=0")

# Debian's hardening (what `DEB_BUILD_MAINT_OPTIONS=hardening=+all
# dpkg-buildflags` gives on amd64) in every build, not only the package's:
# stack protector, format checks, fortified C library calls where the code is
# optimised, read-only relocations bound at start. Position-independent
# executables are the compiler's default on Debian. The sanitizers bring their
# own checks of the same calls and stay apart from fortify.
option(TESSALINE_HARDENING "Build with Debian's hardening flags" ON)
if(TESSALINE_HARDENING)
  add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
  if(NOT TESSALINE_SANITIZE)
    add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
  endif()
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
