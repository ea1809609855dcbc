# How a GoogleTest program's cases become ctest entries.
#
# By default each case is an entry of its own (gtest_discover_tests), so ctest
# reports every case by name. A build whose programs are slow to start (the
# sanitizer builds: 1-3 s per start, most of a short test's time) sets
# VELQUIST_TEST_SHARDS to N instead: each program is then started N times,
# each start running one shard of its cases through GoogleTest's own sharding
# (GTEST_TOTAL_SHARDS / GTEST_SHARD_INDEX). Every case still runs once, and a
# failing shard's output names the cases that failed ("[  FAILED  ]"), or the
# last "[ RUN      ]" case where the program died.
set(VELQUIST_TEST_SHARDS 0 CACHE STRING "Run each test program as this many shards (0: one ctest entry per test)")

# velquist_add_gtests(<target> [PROPERTIES <ctest properties>...])
function(velquist_add_gtests target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "PROPERTIES")
  if(VELQUIST_TEST_SHARDS GREATER 0)
    math(EXPR last "${VELQUIST_TEST_SHARDS} - 1")
    foreach(index RANGE ${last})
      set(name ${target}_shard_${index}_of_${VELQUIST_TEST_SHARDS})
      add_test(NAME ${name} COMMAND ${target})
      # A shard runs many cases in a row: its limit is the sum of theirs, not one case's.
      set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "GTEST_TOTAL_SHARDS=${VELQUIST_TEST_SHARDS};GTEST_SHARD_INDEX=${index}"
        TIMEOUT 1200
        ${ARG_PROPERTIES})
    endforeach()
  else()
    if(ARG_PROPERTIES)
      gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES ${ARG_PROPERTIES})
    else()
      gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60)
    endif()
  endif()
endfunction()
