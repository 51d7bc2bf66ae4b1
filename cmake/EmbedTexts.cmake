# Writes a C++ source that compiles the text files of a folder into the program: one function,
# FUNCTION in NAMESPACE, answers a file's text by its name (empty for a name it does not know).
# Run as a script: cmake -DDIR=<folder> -DPATTERN=<glob> -DNAMESPACE=<ns> -DFUNCTION=<name>
#                        -DOUTPUT=<source> -P EmbedTexts.cmake
file(GLOB files RELATIVE "${DIR}" "${DIR}/${PATTERN}")
list(SORT files)
if(NOT files)
  message(FATAL_ERROR "No ${PATTERN} in ${DIR}")
endif()
set(body "")
foreach(name ${files})
  file(READ "${DIR}/${name}" text)
  if(text MATCHES "\\)text\"")
    message(FATAL_ERROR "${name} holds the raw string's closing sequence")
  endif()
  string(APPEND body "    if (file == \"${name}\")\n        return R\"text(${text})text\";\n")
endforeach()
set(source "// Made by cmake/EmbedTexts.cmake from ${DIR}; edit the files there.\n")
string(APPEND source "#include <string_view>\n\nnamespace ${NAMESPACE} {\n\n")
string(APPEND source "std::string_view ${FUNCTION}(std::string_view file)\n{\n${body}    return {};\n}\n\n")
string(APPEND source "} // namespace ${NAMESPACE}\n")
file(WRITE "${OUTPUT}.new" "${source}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
