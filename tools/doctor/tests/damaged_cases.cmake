# The doctor on damaged copies of the build's library: MAKER writes them with
# their expected exit status and a pattern of the report (cases.txt); each
# runs with its memory bounded to 256 MiB, within 30 s, and its report must
# be at most 1 MiB, as text and as JSON.
#   cmake -DDOCTOR=<exe> -DMAKER=<exe> [-DEMULATOR=<a,b>] -DLIBRARY=<file>
#         [-DCODEVIEW=<PE file with a CodeView record>] -DFOLDER=<dir>
#         [-DSANITIZED=ON] [-DCASES=<regex>] [-DSKIP=<regex>] -P damaged_cases.cmake
# CASES and SKIP choose the cases by their file names.
string(REPLACE "," ";" emulator "${EMULATOR}")
file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER})
execute_process(COMMAND ${emulator} ${MAKER} ${LIBRARY} ${FOLDER} ${CODEVIEW} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${MAKER} ${LIBRARY} failed (${rc})")
endif()

# The bound: the address space of a native doctor; under Wine, which maps
# more address space than that for itself, its writable private memory
# (the heap). A sanitizer's shadow memory exceeds either.
set(limit "")
find_program(PRLIMIT prlimit REQUIRED)
if(NOT SANITIZED)
  if(emulator)
    set(limit ${PRLIMIT} --data=268435456 --)
  else()
    set(limit ${PRLIMIT} --as=268435456 --)
  endif()
endif()

# run_doctor(<name> <timeout> [BOUNDED] [<arg>...]): the doctor on the case's
# file, within the bound when BOUNDED; sets `got` (its exit status), `out`
# (its file's path replaced by FILE: a pattern is of the reason, not of the
# name), `size` (its length before that) and `err`.
function(run_doctor name timeout)
  cmake_parse_arguments(PARSE_ARGV 2 arg "BOUNDED" "" "")
  set(bound "")
  if(arg_BOUNDED)
    set(bound ${limit})
  endif()
  execute_process(COMMAND ${bound} ${emulator} ${DOCTOR} ${FOLDER}/${name} ${arg_UNPARSED_ARGUMENTS}
    TIMEOUT ${timeout} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE got)
  string(LENGTH "${out}" size)
  string(REPLACE "${FOLDER}/${name}" "FILE" out "${out}")
  foreach(result got out size err)
    set(${result} "${${result}}" PARENT_SCOPE)
  endforeach()
endfunction()

file(STRINGS ${FOLDER}/cases.txt cases)
list(LENGTH cases count)
if(count LESS 10)
  message(FATAL_ERROR "${MAKER} wrote only ${count} cases")
endif()
set(failures "")
set(ran 0)
foreach(line IN LISTS cases)
  string(REPLACE "\t" ";" fields "${line}")
  list(GET fields 0 name)
  if((CASES AND NOT name MATCHES "${CASES}") OR (SKIP AND name MATCHES "${SKIP}"))
    continue()
  endif()
  math(EXPR ran "${ran} + 1")
  list(GET fields 1 status)
  list(GET fields 2 pattern)
  list(LENGTH fields columns)
  # Under Wine, where a run may take a second, the JSON report of the bombs
  # only (the text report has the same status).
  set(formats text json)
  if(emulator AND NOT name MATCHES "bomb|-1000")
    set(formats text)
  endif()
  foreach(format IN LISTS formats)
    set(flag "")
    if(format STREQUAL json)
      set(flag --json)
    endif()
    run_doctor(${name} 30 BOUNDED ${flag})
    if(NOT got STREQUAL status)
      string(APPEND failures "\n  ${name} (${format}): exit status ${got}, expected ${status}:\n${out}${err}")
    elseif(size GREATER 1048576)
      string(APPEND failures "\n  ${name} (${format}): a report of ${size} bytes")
    elseif(format STREQUAL text AND NOT out MATCHES "${pattern}")
      string(APPEND failures "\n  ${name}: the report does not match '${pattern}':\n${out}")
    elseif(format STREQUAL json AND NOT out MATCHES "\"status\": ${status}")
      string(APPEND failures "\n  ${name}: the JSON report does not say status ${status}:\n${out}")
    else()
      string(REGEX MATCH "(could not check|result): [^\n]*" verdict "${out}")
      message(STATUS "${name} (${format}): ${got}, ${size} bytes; ${verdict}")
    endif()
  endforeach()
  if(columns GREATER 3)
    # The loader's words, explained by what the file's check found.
    run_doctor(${name} 60 --load)
    set(load_pattern "problem +load +[^\n]*; the file is damaged: [^\n]*${pattern}")
    if(NOT got EQUAL 2 OR NOT out MATCHES "${load_pattern}")
      string(APPEND failures "\n  ${name} --load: status ${got}, not matching '${load_pattern}':\n${out}${err}")
    else()
      string(REGEX MATCH "problem +load [^\n]*" line "${out}")
      message(STATUS "${name} --load: ${line}")
    endif()
  endif()
endforeach()
if(ran EQUAL 0)
  message(FATAL_ERROR "no case's name matches '${CASES}' without '${SKIP}'")
endif()
if(failures)
  message(FATAL_ERROR "damaged files the doctor misjudged:${failures}")
endif()
