# One warning set for every target of the project, so a new file cannot slip past it.
add_library(wabrin_options INTERFACE)
target_compile_options(wabrin_options INTERFACE
  -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow -Wdouble-promotion -Wfloat-conversion
  -Wimplicit-fallthrough -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
  -ffp-contract=off -fno-fast-math)
# GCC 12 reports std::string concatenation inlined at -O3 as an overlapping
# memcpy (-Wrestrict), a known false positive of that compiler and library.
# At -O3 (Release) it also reports std::string members of designated-
# initializer temporaries as maybe uninitialized; -O2 builds keep the warning.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(wabrin_options INTERFACE -Wno-restrict
    $<$<CONFIG:Release>:-Wno-maybe-uninitialized>)
endif()
if(WABRIN_WERROR)
  target_compile_options(wabrin_options INTERFACE -Werror)
endif()
if(WABRIN_SANITIZE)
  target_compile_options(wabrin_options INTERFACE
    -fsanitize=address,undefined,float-cast-overflow,float-divide-by-zero
    -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(wabrin_options INTERFACE
    -fsanitize=address,undefined,float-cast-overflow,float-divide-by-zero
    -fno-sanitize-recover=all)
endif()
if(WABRIN_ASSERTIONS)
  target_compile_definitions(wabrin_options INTERFACE _GLIBCXX_ASSERTIONS)
endif()
target_include_directories(wabrin_options INTERFACE ${PROJECT_SOURCE_DIR}
                                                    ${PROJECT_BINARY_DIR}/generated)
# A fuzz target can only steer by the coverage of the code it calls, so in a
# fuzz build every module reports its edges and comparisons; only the fuzz
# targets themselves link libFuzzer and its main.
if(WABRIN_FUZZ)
  target_compile_options(wabrin_options INTERFACE -fsanitize=fuzzer-no-link)
  target_link_options(wabrin_options INTERFACE -fsanitize=fuzzer-no-link)
endif()
