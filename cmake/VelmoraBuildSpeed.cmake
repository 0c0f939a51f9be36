# Build speed: precompiled headers shared per layer, and unity batches.
#
# Nearly every translation unit of ours includes QString (some 70,000 lines
# of headers in C++23 mode) and much of the standard library, and every
# test adds GoogleTest. Each group of targets compiled with the same flags
# (core libraries; application libraries; core tests; application tests)
# shares one precompiled header, built once by a donor target that compiles
# nothing else and reused by the others (REUSE_FROM). Unity builds then
# compile a target's sources in moderate batches, so what the sources of a
# folder share (our headers, template instances) is compiled once per batch
# while one changed file still rebuilds only its batch.

option(VELMORA_PRECOMPILED_HEADERS "Share one precompiled header per layer" ON)
option(VELMORA_UNITY_BUILD "Compile each folder's sources in unity batches" ON)

# LLVM's linker, where it is installed, links the program, the test
# executables and the benchmarks (each tens of megabytes of static libraries)
# in about a quarter of the CPU time of the default linker.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld VELMORA_LINKER_LLD)
if(VELMORA_LINKER_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# Headers that most translation units of a group include anyway. The dates'
# and the task queue's (QLocale, QTimeZone, QDateTime; deque, future, mutex)
# reach most sources through the model's records and the storage: parsed in
# nine sources of ten, they are parsed once here.
set(VELMORA_PCH_CORE_HEADERS
  <algorithm> <array> <cmath> <cstddef> <cstdint> <cstring> <deque> <expected> <functional> <future> <map> <memory>
  <mutex> <optional> <set> <span> <string> <string_view> <type_traits> <utility> <variant> <vector>
  <QByteArray> <QDateTime> <QHash> <QLocale> <QSet> <QString> <QStringList> <QStringView> <QTimeZone>)
set(VELMORA_PCH_APP_HEADERS ${VELMORA_PCH_CORE_HEADERS}
  <chrono> <QFuture> <QObject> <QPointer> <QPromise> <QSettings> <QTimer> <QColor> <QPainter> <QWidget>)
set(VELMORA_PCH_TEST_HEADERS <gtest/gtest.h> ${PROJECT_SOURCE_DIR}/tests/support/Printers.h)

# velmora_pch_donor(<name> HEADERS <headers...> LINKS <targets...>)
# The donor's compile flags must be those of the targets that reuse it
# (same definitions and options); GCC refuses a precompiled header built
# otherwise (-Winvalid-pch, an error here), so a drift cannot pass unseen.
function(velmora_pch_donor name)
  cmake_parse_arguments(ARG "" "" "HEADERS;LINKS" ${ARGN})
  if(NOT VELMORA_PRECOMPILED_HEADERS)
    return()
  endif()
  add_library(${name} OBJECT ${PROJECT_SOURCE_DIR}/cmake/PrecompiledDonor.cpp)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE QT_NO_KEYWORDS)
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} velmora_warnings)
  target_precompile_headers(${name} PRIVATE ${ARG_HEADERS})
endfunction()

# velmora_speed_up(<target> [PCH <donor>] [UNITY <batch size>])
function(velmora_speed_up target)
  cmake_parse_arguments(ARG "" "PCH;UNITY" "" ${ARGN})
  if(VELMORA_PRECOMPILED_HEADERS AND ARG_PCH)
    target_precompile_headers(${target} REUSE_FROM ${ARG_PCH})
  endif()
  if(VELMORA_UNITY_BUILD AND ARG_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ARG_UNITY})
  endif()
endfunction()

velmora_pch_donor(velmora_pch_core HEADERS ${VELMORA_PCH_CORE_HEADERS} LINKS Qt6::Core)
velmora_pch_donor(velmora_pch_app HEADERS ${VELMORA_PCH_APP_HEADERS} LINKS Qt6::Widgets)
