# Turns the processor rating table into a C++ source that holds its text, so
# the table is part of the program and needs no file at run time.
# Called with -DINPUT=<tsv> -DOUTPUT=<cpp>.
file(READ "${INPUT}" content)
string(FIND "${content}" ")VQ_TSV\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} holds the raw-string delimiter")
endif()
file(WRITE "${OUTPUT}.tmp"
"// Generated from ${INPUT}; do not edit.
#include <string_view>
namespace velquist::utils::detail {
extern const std::string_view kCpuRatingsTsv;
const std::string_view kCpuRatingsTsv = R\"VQ_TSV(${content})VQ_TSV\";
}
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
