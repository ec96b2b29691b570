# Warnings and sanitizers for every target of the project, through one interface library.
add_library(halvex_options INTERFACE)
target_compile_options(halvex_options INTERFACE -Wall -Wextra -Wpedantic)
if(HALVEX_WERROR)
    target_compile_options(halvex_options INTERFACE -Werror)
endif()

# Line tables instead of full debug information: sanitizer reports and backtraces keep
# their files and lines, and the test builds compile and link about a fifth faster.
option(HALVEX_DEBUG_LINES_ONLY "Debug information as line tables only (-g1)" OFF)
if(HALVEX_DEBUG_LINES_ONLY)
    target_compile_options(halvex_options INTERFACE $<$<CONFIG:Debug,RelWithDebInfo>:-g1>)
endif()

# mold links the test programs, each carrying the Qt stack and the whole program, several
# times faster than the default linker.
option(HALVEX_MOLD "Link with mold where it is installed" ON)
if(HALVEX_MOLD)
    find_program(HALVEX_MOLD_PROGRAM mold)
    if(HALVEX_MOLD_PROGRAM)
        # No child of mold goes on writing the output after mold has returned.
        add_link_options(-fuse-ld=mold -Wl,--no-fork)
    endif()
endif()

if(HALVEX_FUZZ)
    # Coverage for every library; the fuzz programs add the libFuzzer driver.
    set(_halvex_san -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
elseif(HALVEX_ASAN)
    set(_halvex_san -fsanitize=address,undefined -fno-sanitize-recover=undefined
                    -fno-omit-frame-pointer)
elseif(HALVEX_TSAN)
    set(_halvex_san -fsanitize=thread -fno-omit-frame-pointer)
endif()
# Test code itself is compiled without optimisation: it runs in moments either way, and
# optimising the expanded test macros was most of the build's time. The code under test
# keeps the build type's optimisation.
add_library(halvex_test_options INTERFACE)
target_compile_options(halvex_test_options INTERFACE -O0)

if(_halvex_san)
    target_compile_options(halvex_options INTERFACE ${_halvex_san})
    target_link_options(halvex_options INTERFACE ${_halvex_san})
endif()

# Debian's hardening (what dpkg-buildflags gives a package with hardening=+all) for the
# optimised builds: checked string and memory functions, stack protection, read-only
# relocations bound at start. Test code, compiled without optimisation, leaves the checked
# functions out (they need optimisation).
option(HALVEX_HARDENING "Build with Debian's hardening flags" ON)
if(HALVEX_HARDENING AND NOT _halvex_san)
    target_compile_options(halvex_options INTERFACE
        $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-D_FORTIFY_SOURCE=2>
        -fstack-protector-strong -Wformat -Werror=format-security)
    target_link_options(halvex_options INTERFACE -Wl,-z,relro -Wl,-z,now)
    target_compile_options(halvex_test_options INTERFACE -U_FORTIFY_SOURCE)
endif()
