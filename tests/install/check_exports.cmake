# The shared library exports exactly the interface that EXPORTS lists (demangled, one a line):
# the functions and variables of the headers, nothing of the library's insides.
#
# cmake -DNM= -DLIBRARY= -DEXPORTS= -P check_exports.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/run.cmake)
mlq_require(NM LIBRARY EXPORTS)

mlq_run(symbols ${NM} -DC --defined-only ${LIBRARY})
# Each line is an address, a letter for the kind of symbol, and the symbol.
string(REGEX REPLACE "(^|\n)[0-9a-fA-F]+ [A-Za-z] " "\\1" symbols "${symbols}")
string(REGEX REPLACE "\n$" "" symbols "${symbols}")
string(REPLACE "\n" ";" exported "${symbols}")
file(STRINGS ${EXPORTS} listed)
mlq_compare_lists("${LIBRARY} exports other symbols than ${EXPORTS}" "${exported}" "${listed}")
