# Writes IN as a C++ string constant into OUT: named CONSTANT if given, else k_<NAME>_script.
file(READ ${IN} content)
if(NOT DEFINED CONSTANT)
  string(MAKE_C_IDENTIFIER ${NAME} ident)
  set(CONSTANT k_${ident}_script)
endif()
file(WRITE ${OUT} "#pragma once\n#include <string_view>\ninline constexpr std::string_view ${CONSTANT} = R\"VEMORAJS(${content})VEMORAJS\";\n")
