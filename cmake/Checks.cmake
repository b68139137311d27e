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
