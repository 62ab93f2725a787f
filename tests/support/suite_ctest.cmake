# Run after a test executable is built: lists its tests and writes one CTest
# test per test suite (`Suite.*`), which runs that suite's tests in one process.
# PARAMETRI names the file with ESEGUIBILE, EMULATORE, AMBIENTE, CARTELLA,
# LIMITE_PROVA, LUNGHE_REGEX, LIMITE_LUNGHE and USCITA (written by tavolex_suite_tests
# in tests/CMakeLists.txt).
include("${PARAMETRI}")

execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env ${AMBIENTE} ${EMULATORE} "${ESEGUIBILE}" --gtest_list_tests
  WORKING_DIRECTORY "${CARTELLA}"
  TIMEOUT 60
  RESULT_VARIABLE esito
  OUTPUT_VARIABLE elenco
  ERROR_VARIABLE errori)
if(NOT esito EQUAL 0)
  message(FATAL_ERROR "${ESEGUIBILE} --gtest_list_tests failed (${esito}):\n${elenco}\n${errori}")
endif()

# A suite line ends with "." (a comment may follow); its tests are indented.
string(REPLACE ";" "\\;" elenco "${elenco}")
string(REPLACE "\n" ";" righe "${elenco}")
set(suite "")
set(suites "")
foreach(riga IN LISTS righe)
  if(riga MATCHES "^([^ #][^ ]*)\\.( *#.*)?$")
    set(suite "${CMAKE_MATCH_1}")
    if(suite MATCHES "^DISABLED_")
      set(suite "")
    else()
      list(APPEND suites "${suite}")
      set(prove_${suite} 0)
    endif()
  elseif(suite AND riga MATCHES "^  ([^ ]+)")
    if(NOT CMAKE_MATCH_1 MATCHES "^DISABLED_")
      math(EXPR prove_${suite} "${prove_${suite}} + 1")
    endif()
  endif()
endforeach()
if(NOT suites)
  message(FATAL_ERROR "${ESEGUIBILE} lists no test:\n${elenco}")
endif()

set(testo "# Written by suite_ctest.cmake from ${ESEGUIBILE} --gtest_list_tests.\n")
foreach(suite IN LISTS suites)
  if(prove_${suite} EQUAL 0)
    continue()
  endif()
  # Each test has its own limit inside the process; the suite's covers them
  # all, plus the start and the exit.
  set(limite ${LIMITE_PROVA})
  if(NOT LUNGHE_REGEX STREQUAL "" AND suite MATCHES "${LUNGHE_REGEX}")
    set(limite ${LIMITE_LUNGHE})
  endif()
  math(EXPR tempo "60 + ${limite} * ${prove_${suite}}")
  string(APPEND testo
    "add_test([==[${suite}.*]==] ${EMULATORE} [==[${ESEGUIBILE}]==] [==[--gtest_filter=${suite}.*]==])\n"
    "set_tests_properties([==[${suite}.*]==] PROPERTIES\n"
    "  WORKING_DIRECTORY [==[${CARTELLA}]==]\n"
    "  ENVIRONMENT [==[${AMBIENTE};TAVOLEX_TEST_TIMEOUT=${limite}]==]\n"
    "  TIMEOUT ${tempo})\n")
endforeach()
file(WRITE "${USCITA}" "${testo}")
