# Writes IN as a C++ string constant named k_<NAME>_script into OUT.
file(READ ${IN} content)
string(MAKE_C_IDENTIFIER ${NAME} ident)
file(WRITE ${OUT} "#pragma once\n#include <string_view>\ninline constexpr std::string_view k_${ident}_script = R\"VEMORAJS(${content})VEMORAJS\";\n")
