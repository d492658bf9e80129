# Boost and nlohmann/json for the Windows cross build. Both are header-only, so Debian's own
# headers serve; but /usr/include as a whole must stay off the cross compiler's path (its libc
# and system headers are the host's), so only those two trees are linked into the build tree.
set(TAV_HOST_INCLUDE "/usr/include" CACHE PATH "Where Debian's boost/ and nlohmann/ headers are")
set(_tav_headers ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${_tav_headers})
foreach(tree boost nlohmann)
  if(NOT IS_DIRECTORY ${TAV_HOST_INCLUDE}/${tree})
    message(FATAL_ERROR "${TAV_HOST_INCLUDE}/${tree} not found: install libboost1.81-dev and nlohmann-json3-dev")
  endif()
  file(CREATE_LINK ${TAV_HOST_INCLUDE}/${tree} ${_tav_headers}/${tree} SYMBOLIC)
endforeach()

add_library(Boost::headers INTERFACE IMPORTED)
set_target_properties(Boost::headers PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${_tav_headers}
  # Windows 10 API level for Asio; its sockets need Winsock.
  INTERFACE_COMPILE_DEFINITIONS "_WIN32_WINNT=0x0A00;WINVER=0x0A00"
  INTERFACE_LINK_LIBRARIES "ws2_32;mswsock")
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${_tav_headers})
