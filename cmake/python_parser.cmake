# The Python parser of docs/zentrel_index.ksy, made by the Kaitai Struct compiler and installed with the
# documents (install_rules.cmake), so that a Python user needs only Kaitai Struct's runtime (Debian's
# python3-kaitaistruct). The compiler is the npm package, which has no Debian package: the build takes it
# from the folder that `npm install --prefix` filled, named by ZENTREL_KAITAI_MODULES (the package presets
# name build/kaitai/node_modules), and makes no parser when none is named. Sets ZENTREL_PYTHON_PARSER to
# the parser's path when it makes one.
set(ZENTREL_KAITAI_MODULES "" CACHE PATH
  "node_modules with kaitai-struct-compiler 0.10.0 and js-yaml, from which the build makes the Python parser")
set(ZENTREL_PYTHON_PARSER "")
if(ZENTREL_KAITAI_MODULES STREQUAL "")
  return()
endif()

foreach(module kaitai-struct-compiler js-yaml)
  if(NOT EXISTS ${ZENTREL_KAITAI_MODULES}/${module}/package.json)
    message(FATAL_ERROR "${ZENTREL_KAITAI_MODULES} holds no ${module}: install the compiler there first, with\n"
      "  npm install --no-save --prefix ${ZENTREL_KAITAI_MODULES}/.. kaitai-struct-compiler@0.10.0 js-yaml@4.1.0")
  endif()
endforeach()
find_program(ZENTREL_NODE node REQUIRED)

set(ZENTREL_PYTHON_PARSER ${PROJECT_BINARY_DIR}/python/zentrel_index.py)
add_custom_command(OUTPUT ${ZENTREL_PYTHON_PARSER}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/python
  COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=${ZENTREL_KAITAI_MODULES} ${ZENTREL_NODE}
    ${CMAKE_CURRENT_LIST_DIR}/compile_ksy.js ${PROJECT_SOURCE_DIR}/docs/zentrel_index.ksy ${PROJECT_BINARY_DIR}/python
  DEPENDS ${PROJECT_SOURCE_DIR}/docs/zentrel_index.ksy ${CMAKE_CURRENT_LIST_DIR}/compile_ksy.js
  COMMENT "Compiling docs/zentrel_index.ksy to Python"
  VERBATIM)
add_custom_target(python-parser ALL DEPENDS ${ZENTREL_PYTHON_PARSER})
