# Runs one fuzzer for a bounded time over a scratch copy of its seed corpus,
# so that the committed corpus is never written to.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/corpus")
if(EXISTS "${CORPUS}")
	file(GLOB seeds "${CORPUS}/*")
	if(seeds)
		file(COPY ${seeds} DESTINATION "${WORK}/corpus")
	endif()
endif()
execute_process(
	COMMAND "${FUZZER}" -max_total_time=${SECONDS} -print_final_stats=1 -artifact_prefix=${WORK}/ "${WORK}/corpus"
	RESULT_VARIABLE result)
if(NOT result EQUAL 0)
	message(FATAL_ERROR "fuzzer ${FUZZER} failed (${result}); the crashing input is in ${WORK}")
endif()
