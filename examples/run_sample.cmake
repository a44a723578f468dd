# Runs one sample with NXTESTKIT_SCENARIO set, as CI does: its output must
# match PATTERN, and its exit code be 0 (non-zero when EXPECT_FAILURE is on).
#   cmake -DPROGRAM=... [-DEMULATOR=...] -DSCENARIO=... -DPATTERN=... -DEXPECT_FAILURE=0|1 -P run_sample.cmake
set(ENV{NXTESTKIT_SCENARIO} ${SCENARIO})
separate_arguments(emulator UNIX_COMMAND "${EMULATOR}")
execute_process(COMMAND ${emulator} ${PROGRAM}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors TIMEOUT 90)
message("${output}${errors}")
if(EXPECT_FAILURE)
  if(result EQUAL 0)
    message(FATAL_ERROR "the sample exited 0; it should have failed")
  endif()
elseif(NOT result EQUAL 0)
  message(FATAL_ERROR "the sample exited with ${result}")
endif()
string(REGEX REPLACE "\r" "" output "${output}")
if(NOT output MATCHES "${PATTERN}")
  message(FATAL_ERROR "the output does not match: ${PATTERN}")
endif()
