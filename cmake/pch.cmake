# Precompiled headers: the third-party headers that most files include (Asio/Beast, JSON,
# GoogleTest) are parsed once per build instead of once per file. Two holder targets build the
# headers; every other C++ target of the project reuses one of them, so no target builds its
# own. Included at the end of the top-level CMakeLists, once every target exists.

set(_tav_pch_common
  <algorithm> <atomic> <chrono> <condition_variable> <functional> <map> <memory> <mutex>
  <optional> <string> <string_view> <thread> <vector>
  <nlohmann/json.hpp>
  <boost/asio/io_context.hpp> <boost/asio/ip/tcp.hpp> <boost/asio/connect.hpp>
  <boost/asio/write.hpp> <boost/asio/post.hpp> <boost/asio/strand.hpp>
  <boost/asio/steady_timer.hpp>
  <boost/beast/core.hpp> <boost/beast/http.hpp> <boost/beast/websocket.hpp>)

file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/tav_pch_holder.cpp
     CONTENT "// Only here to carry the precompiled headers.\n")

add_library(tav_pch_lib STATIC ${CMAKE_BINARY_DIR}/tav_pch_holder.cpp)
target_link_libraries(tav_pch_lib PRIVATE tav_options Boost::headers nlohmann_json::nlohmann_json
                      Threads::Threads)
target_precompile_headers(tav_pch_lib PRIVATE ${_tav_pch_common})

if(TARGET GTest::gtest)
  add_library(tav_pch_test STATIC ${CMAKE_BINARY_DIR}/tav_pch_holder.cpp)
  target_link_libraries(tav_pch_test PRIVATE tav_options Boost::headers
                        nlohmann_json::nlohmann_json Threads::Threads GTest::gtest)
  target_precompile_headers(tav_pch_test PRIVATE ${_tav_pch_common} <gtest/gtest.h>)
endif()

# Every C++ executable and static library under `dir`, recursively.
function(_tav_pch_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    _tav_pch_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

_tav_pch_targets(${PROJECT_SOURCE_DIR} _tav_all_targets)
foreach(t ${_tav_all_targets})
  get_target_property(type ${t} TYPE)
  # Shared libraries are built position-independent: a holder's headers would not fit them.
  if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY)$" OR t MATCHES "^tav_pch_")
    continue()
  endif()
  get_target_property(src_dir ${t} SOURCE_DIR)
  if(TARGET tav_pch_test AND src_dir MATCHES "^${PROJECT_SOURCE_DIR}/tests/(util|platform|cat|sim|scope|rigctl|flrig|app)")
    target_precompile_headers(${t} REUSE_FROM tav_pch_test)
  else()
    target_precompile_headers(${t} REUSE_FROM tav_pch_lib)
  endif()
endforeach()
