# The fuzz programs' tests. Every fuzz program is registered with
# qm_add_fuzz_test: the fuzz stage builds it (target qm_fuzzers) and ctest runs
# it under the label "fuzz" through cmake/run_fuzzer.cmake, which also serves
# the longer local runs (scripts/run-fuzz.sh) and the coverage replay
# (scripts/fuzz-coverage.sh).
include_guard(GLOBAL)

if(NOT TARGET qm_fuzzers)
	add_custom_target(qm_fuzzers)
endif()

set(QM_FUZZ_RUNNER "${CMAKE_CURRENT_LIST_DIR}/run_fuzzer.cmake")

# qm_add_fuzz_test(<program target> <committed seed directory> [libFuzzer options...])
function(qm_add_fuzz_test target seeds)
	add_test(NAME ${target}
		COMMAND "${CMAKE_COMMAND}"
			"-DFUZZER=$<TARGET_FILE:${target}>"
			"-DSEEDS=${seeds}"
			"-DWORK=${CMAKE_CURRENT_BINARY_DIR}/fuzz_work/${target}"
			"-DSECONDS=${QM_FUZZ_SECONDS}"
			"-DOPTIONS=${ARGN}"
			-P "${QM_FUZZ_RUNNER}")
	set_tests_properties(${target} PROPERTIES LABELS fuzz)
	add_dependencies(qm_fuzzers ${target})
endfunction()
