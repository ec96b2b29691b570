# Warnings and sanitizers for every target of the project, through one interface library.
add_library(halvex_options INTERFACE)
target_compile_options(halvex_options INTERFACE -Wall -Wextra -Wpedantic)
if(HALVEX_WERROR)
    target_compile_options(halvex_options INTERFACE -Werror)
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
if(_halvex_san)
    target_compile_options(halvex_options INTERFACE ${_halvex_san})
    target_link_options(halvex_options INTERFACE ${_halvex_san})
endif()
