# The Python parser of docs/zentrel_index.ksy, kept in the tree (bindings/python/zentrel_index.py) as the
# Kaitai Struct compiler makes it, so that neither the build nor the packages need the compiler or Node.js:
# tests/format/check_format_descriptions.py (run by CI) compiles the description again and fails when the
# kept file is not what it makes. It is installed with the documents (install_rules.cmake), beside
# docs/list_entries.py, its example, and is a module of the Python package (bindings/python), so that a
# Python user needs only Kaitai Struct's runtime (Debian's python3-kaitaistruct).
set(ZENTREL_PYTHON_PARSER ${PROJECT_SOURCE_DIR}/bindings/python/zentrel_index.py)
