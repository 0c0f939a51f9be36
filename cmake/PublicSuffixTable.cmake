# Writes the sorted top-level domains of the public suffix list as a C++
# table, for the link detector's bare domains.
#   cmake -DLIST=<public_suffix_list.dat> -DOUTPUT=<file.cpp> -P PublicSuffixTable.cmake
file(STRINGS ${LIST} lines ENCODING UTF-8)
set(domains)
foreach(line ${lines})
  string(STRIP "${line}" line)
  if(line STREQUAL "" OR line MATCHES "^//")
    continue()
  endif()
  string(REGEX REPLACE "^[!*.]+" "" line "${line}")
  string(REGEX REPLACE "^.*\\." "" domain "${line}")
  string(TOLOWER "${domain}" domain)
  if(NOT domain STREQUAL "")
    list(APPEND domains "${domain}")
  endif()
endforeach()
list(REMOVE_DUPLICATES domains)
list(SORT domains)
list(LENGTH domains count)
set(body "")
foreach(domain ${domains})
  string(APPEND body "    \"${domain}\",\n")
endforeach()
file(WRITE ${OUTPUT}.new "// Generated from the public suffix list at build time; do not edit.
#include \"Velmora/links/PublicSuffixes.h\"

namespace velmora::PublicSuffixes {

std::span<const std::string_view> topLevelDomains() {
  static constexpr std::string_view table[] = {
${body}  };
  return table;
}

} // namespace velmora::PublicSuffixes
")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
