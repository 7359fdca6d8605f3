# Runs one fuzz program; the tests that cmake/fuzz.cmake registers call it:
#   -DFUZZER=<program> -DSEEDS=<committed seed directory> -DWORK=<scratch directory>
#   -DSECONDS=<n> [-DOPTIONS=<libFuzzer options>]
#
# By default the program fuzzes for SECONDS. It reads the committed seeds but
# never writes to them: new inputs go to a scratch corpus in WORK, emptied
# before each run, and a crashing input to WORK.
#
# The environment chooses the other runs:
#   QM_FUZZ_SECONDS=<n>     fuzz this long instead (scripts/run-fuzz.sh)
#   QM_FUZZ_KEEP=<dir>      keep the corpus across runs in <dir>/<program>/ and
#                           crashing inputs in <dir>/<program>-crashes/
#   QM_FUZZ_PROFILES=<dir>  do not fuzz: run every seed and every kept input
#                           once, writing the coverage profile of a coverage
#                           build to <dir> (scripts/fuzz-coverage.sh); a
#                           crashing input is written to WORK

get_filename_component(name "${FUZZER}" NAME_WE)

if(NOT "$ENV{QM_FUZZ_SECONDS}" STREQUAL "")
	set(SECONDS "$ENV{QM_FUZZ_SECONDS}")
endif()

file(REMOVE_RECURSE "${WORK}")
if(NOT "$ENV{QM_FUZZ_KEEP}" STREQUAL "")
	set(corpus "$ENV{QM_FUZZ_KEEP}/${name}")
	set(crashes "$ENV{QM_FUZZ_KEEP}/${name}-crashes")
else()
	set(corpus "${WORK}/corpus")
	set(crashes "${WORK}/crashes")
endif()

set(seeds)
if(EXISTS "${SEEDS}")
	set(seeds "${SEEDS}")
endif()

if(NOT "$ENV{QM_FUZZ_PROFILES}" STREQUAL "")
	# A replay reads the corpora and adds nothing to them.
	set(run -runs=0)
	set(crashes "${WORK}/crashes")
	if(NOT EXISTS "${corpus}")
		set(corpus)
	endif()
	set(ENV{LLVM_PROFILE_FILE} "$ENV{QM_FUZZ_PROFILES}/${name}-%p.profraw")
	# The coverage script passes every program that wrote a profile to llvm-cov.
	file(WRITE "$ENV{QM_FUZZ_PROFILES}/${name}.program" "${FUZZER}\n")
else()
	set(run -max_total_time=${SECONDS})
	file(MAKE_DIRECTORY "${corpus}")
endif()
file(MAKE_DIRECTORY "${crashes}")

# libFuzzer adds new inputs to the first corpus directory it is given.
execute_process(
	COMMAND "${FUZZER}" ${run} ${OPTIONS} -print_final_stats=1
		"-artifact_prefix=${crashes}/" ${corpus} ${seeds}
	RESULT_VARIABLE result)
if(NOT result EQUAL 0)
	message(FATAL_ERROR "fuzzer ${name} failed (${result}); the crashing input is in ${crashes}/")
endif()
