# The library's export names, in order, from the export list: the first name
# of every row of src/base_link/export_list.h. Also reads a plain list, one
# name a line, so that a check may be given either.
function(nx_read_export_names file out)
  if(file MATCHES "\\.h$")
    # Each row ends in a backslash, which would join list items: match the
    # names in the whole text instead.
    file(READ ${file} text)
    string(REGEX MATCHALL "\n *X\\([A-Za-z_][A-Za-z0-9_]*," rows "${text}")
    list(TRANSFORM rows REPLACE "^\n *X\\(([A-Za-z_][A-Za-z0-9_]*),$" "\\1")
  else()
    file(STRINGS ${file} rows REGEX "[^ \t]")
    list(TRANSFORM rows STRIP)
  endif()
  if(NOT rows)
    message(FATAL_ERROR "${file} names no export")
  endif()
  set(${out} ${rows} PARENT_SCOPE)
endfunction()
