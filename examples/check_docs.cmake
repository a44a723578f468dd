# The guides show these files exactly as they are in the repository.
#   cmake -DROOT=<source folder> -P check_docs.cmake
set(shown
  docs/getting-started.md examples/getting-started/getting_started.c
  docs/testing-with-the-kit.md examples/kit-test/sign_in_flow.h
  docs/testing-with-the-kit.md examples/kit-test/sign_in_flow_test.cpp
  docs/testing-with-the-kit.md examples/kit-test/CMakeLists.txt)
set(stale "")
while(shown)
  list(POP_FRONT shown doc file)
  file(READ ${ROOT}/${doc} doc_text)
  file(READ ${ROOT}/${file} file_text)
  string(FIND "${doc_text}" "${file_text}" at)
  if(at LESS 0)
    string(APPEND stale "\n  ${doc} does not show ${file} as it is")
  endif()
endwhile()
if(stale)
  message(FATAL_ERROR "out of date:${stale}")
endif()
