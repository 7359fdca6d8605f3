# Runs the fuzz target for a bounded time over a scratch copy of the seed
# corpus, so new inputs and crash files stay out of the source tree.
#   -DFUZZER=<exe> -DCORPUS=<seed dir> -DWORK=<scratch dir> -DSECONDS=<n>

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/corpus" "${WORK}/artifacts")
file(GLOB seeds "${CORPUS}/*")
file(COPY ${seeds} DESTINATION "${WORK}/corpus")

execute_process(
	COMMAND "${FUZZER}" -max_total_time=${SECONDS} -max_len=16384 -print_final_stats=1
		"-artifact_prefix=${WORK}/artifacts/" "${WORK}/corpus"
	RESULT_VARIABLE result)
if(NOT result EQUAL 0)
	message(FATAL_ERROR "fuzzing found a failure (exit ${result}); inputs are in ${WORK}/artifacts")
endif()
