# Turns every file under WEB_DIR into a C++ table of (path, content type, bytes, entity tag) in
# OUTPUT. The tag is the start of the content's SHA-256: it changes exactly when the bytes do, so
# a browser's cached copy is revalidated rather than trusted, and unchanged files cost no body.
# Run as: cmake -DWEB_DIR=... -DOUTPUT=... -P embed_web.cmake
file(GLOB_RECURSE files RELATIVE "${WEB_DIR}" "${WEB_DIR}/*")
list(FILTER files EXCLUDE REGEX "(^|/)\\.")  # editor and VCS leftovers
list(SORT files)

set(body "// Generated from web/ by cmake/embed_web.cmake; do not edit.\n")
string(APPEND body "#include \"app/content_type.h\"\n#include \"app/web_files.h\"\n\n")
string(APPEND body "namespace tav {\nnamespace {\n\n")
set(rows "")
set(i 0)
foreach(f IN LISTS files)
  file(READ "${WEB_DIR}/${f}" hex HEX)
  string(LENGTH "${hex}" hexlen)
  math(EXPR size "${hexlen} / 2")
  file(SHA256 "${WEB_DIR}/${f}" sha)
  string(SUBSTRING "${sha}" 0 16 tag)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  # Wrap long lines so compilers and editors cope.
  string(REGEX REPLACE "(('\\\\x[0-9a-f][0-9a-f]',){24})" "\\1\n" bytes "${bytes}")
  string(APPEND body "const char f${i}[] = {${bytes}'\\0'};\n")
  string(APPEND rows "    {\"${f}\", contentTypeFor(\"${f}\"), std::string_view(f${i}, ${size}),\n     \"\\\"${tag}\\\"\"},\n")
  math(EXPR i "${i} + 1")
endforeach()
string(APPEND body "\n")
if(i EQUAL 0)
  string(APPEND body "}  // namespace\n\nstd::span<const WebFile> webFiles() { return {}; }\n")
else()
  string(APPEND body "const WebFile kFiles[] = {\n${rows}};\n\n}  // namespace\n\n")
  string(APPEND body "std::span<const WebFile> webFiles() { return kFiles; }\n")
endif()
string(APPEND body "\n}  // namespace tav\n")

# Rewrite only on change, so an unchanged page does not recompile.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
  if(old STREQUAL body)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${body}")
