find_program(HALVEX_CCACHE ccache)
if(HALVEX_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    # ccache caches files built with a precompiled header only with these relaxations.
    set(CMAKE_CXX_COMPILER_LAUNCHER
        ${CMAKE_COMMAND} -E env
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
        ${HALVEX_CCACHE})
endif()
