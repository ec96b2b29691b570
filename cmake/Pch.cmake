# Precompiled headers. The Qt and GoogleTest headers dominate the compile time of most of
# our files, and the standard headers that of a small core file, so each kind of target
# reuses one header compiled once per build: Qt libraries, Qt tests, tests without Qt, and
# the core libraries. A host target per kind carries the header; its flags match those of
# the targets that reuse it.
option(HALVEX_PCH "Precompile the Qt and GoogleTest headers" ON)

set(_halvex_pch_dir ${CMAKE_CURRENT_LIST_DIR})

function(_halvex_pch_host name)
    cmake_parse_arguments(ARG "" "" "LIBS;HEADERS" ${ARGN})
    add_library(${name} OBJECT ${_halvex_pch_dir}/pch_host.cpp)
    # In the order the test programs link them, so the flags come in the same order.
    target_link_libraries(${name} PRIVATE halvex_options ${ARG_LIBS})
    target_precompile_headers(${name} PRIVATE ${ARG_HEADERS})
endfunction()

set(_halvex_std_headers <algorithm> <array> <atomic> <chrono> <cstdint> <filesystem>
                        <functional> <map> <memory> <mutex> <optional> <span> <string>
                        <string_view> <thread> <vector>)
set(_halvex_qt_headers <QObject> <QPointer> <QString> <QStringList> <QTimer> <QWidget>)
set(_halvex_test_headers <gmock/gmock.h> <gtest/gtest.h>)

# Makes the host targets; called once the Qt and GoogleTest packages are known.
function(halvex_pch_hosts)
    if(NOT HALVEX_PCH)
        return()
    endif()
    _halvex_pch_host(halvex_pch_core HEADERS ${_halvex_std_headers})
    find_package(Qt6 REQUIRED COMPONENTS Widgets)
    _halvex_pch_host(halvex_pch_qt LIBS Qt6::Widgets
                     HEADERS ${_halvex_std_headers} ${_halvex_qt_headers})
    if(HALVEX_BUILD_TESTS)
        find_package(GTest REQUIRED)
        _halvex_pch_host(halvex_pch_qt_test
                         LIBS Qt6::Widgets GTest::gtest GTest::gmock halvex_test_options
                         HEADERS ${_halvex_std_headers} ${_halvex_qt_headers}
                                 ${_halvex_test_headers})
        _halvex_pch_host(halvex_pch_test LIBS GTest::gtest GTest::gmock halvex_test_options
                         HEADERS ${_halvex_std_headers} ${_halvex_test_headers})
    endif()
endfunction()

# `kind`: core (a library without Qt), qt (a Qt library), qt_test (a test with widgets) or
# test (a test without Qt).
function(halvex_use_pch target kind)
    if(HALVEX_PCH)
        target_precompile_headers(${target} REUSE_FROM halvex_pch_${kind})
    endif()
endfunction()
